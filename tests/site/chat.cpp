#include "chat.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace site_chat {

namespace {

// The characters of a line, or nullopt when it is not UTF-8 or holds a control character (a
// line break would also end the event it travels in).
std::optional<std::size_t> count_chars(std::string_view text) {
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t cp = lead;
    if (lead >= 0x80) {
      if ((lead & 0xe0) == 0xc0) {
        length = 2, cp = lead & 0x1f;
      } else if ((lead & 0xf0) == 0xe0) {
        length = 3, cp = lead & 0x0f;
      } else if ((lead & 0xf8) == 0xf0) {
        length = 4, cp = lead & 0x07;
      } else {
        return std::nullopt;
      }
      if (i + length > text.size()) return std::nullopt;
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3f);
      }
      if (cp < kShortest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return std::nullopt;
    }
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return std::nullopt;
    i += length;
  }
  return count;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Why a field of a posted line is refused, with the status that says so; nullopt when it is fine.
std::optional<std::pair<int, std::string>> check_field(const std::string& what,
                                                       const std::string& value,
                                                       std::size_t limit) {
  if (value.empty()) return std::pair{400, "The " + what + " is empty."};
  const auto chars = count_chars(value);
  if (!chars) return std::pair{400, "The " + what + " is not one line of text."};
  if (*chars > limit)
    return std::pair{413,
                     "The " + what + " is longer than " + std::to_string(limit) + " characters."};
  return std::nullopt;
}

void json_string(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

std::optional<std::uint64_t> parse_id(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// A file's name as it is served and saved: its last part, letters, digits, dots, dashes and
// underscores only (anything else becomes "_"), no leading dot, at most 80 characters.
std::string safe_file_name(const std::string& given) {
  const auto slash = given.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? given : given.substr(slash + 1);
  std::string name;
  for (char c : last) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (name.empty() && c == '.') continue;
    name += plain ? c : '_';
  }
  if (name.size() > 80) name.erase(0, name.size() - 80);  // the end keeps the extension
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  return name.empty() ? "file" : name;
}

// The picture type a file's first bytes say, or nullptr when it is no picture a page may show.
const char* picture_type(std::string_view data) {
  if (data.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (data.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (data.starts_with("GIF87a") || data.starts_with("GIF89a")) return "image/gif";
  if (data.size() >= 12 && data.starts_with("RIFF") && data.substr(8, 4) == "WEBP")
    return "image/webp";
  return nullptr;
}

void refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// The socket of the connection a request came in on. The HTTP library does not hand it to a
// handler; without it a reader that went away while its room was quiet would only be noticed
// at the next write, and hold its thread until then. While the handler runs the connection
// stays open, so its (local port, peer port) pair names exactly one socket of this process.
int connection_socket(const httplib::Request& req) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    const std::string name = entry.path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    sockaddr_in local{}, peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != req.local_port)
      continue;
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
        ntohs(peer.sin_port) == req.remote_port)
      return fd;
  }
  return -1;
}

}  // namespace

// One open event stream: what is still to be sent to it, and the descriptor that wakes it.
struct ChatRooms::Listener {
  std::string room;
  std::string pending;
  bool dropped = false;  // fell too far behind
  int wake = -1;
};

ChatRooms::ChatRooms(fs::path root, Limits limits) : root_(std::move(root)), limits_(limits) {}

ChatRooms::~ChatRooms() = default;

bool ChatRooms::IsRoom(const std::string& name) const {
  const bool plain =
      !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
      });
  std::error_code ec;
  return plain && fs::is_regular_file(root_ / name / "index.html", ec);
}

void ChatRooms::Post(const std::string& room, const std::string& name, const std::string& text,
                     const std::string& file) {
  const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::lock_guard lock(mutex_);
  Room& r = rooms_[room];
  const std::uint64_t id = ++r.last_id;
  std::string event = "id: " + std::to_string(id) +
                      "\nevent: line\ndata: {\"id\":" + std::to_string(id) +
                      ",\"at\":" + std::to_string(at) + ",\"name\":";
  json_string(event, name);
  event += ",\"text\":";
  json_string(event, text);
  event += file + "}\n\n";
  for (Listener* listener : r.listeners) {
    listener->pending += event;
    if (listener->pending.size() > limits_.backlog) listener->dropped = true;
    eventfd_write(listener->wake, 1);
  }
  r.lines.emplace_back(id, std::move(event));
  while (r.lines.size() > limits_.history) r.lines.pop_front();
}

void ChatRooms::Share(const httplib::Request& req, httplib::Response& res,
                      const std::string& room) {
  const std::string from = trim(req.get_param_value("from"));
  if (auto problem = check_field("name", from, limits_.name_chars))
    return refuse(res, problem->first, problem->second);
  if (!req.has_param("name") || req.get_param_value("name").empty())
    return refuse(res, 400, "A file is shared with its name.");
  if (req.body.empty()) return refuse(res, 400, "The file is empty.");
  if (req.body.size() > limits_.file_bytes) {
    return refuse(res, 413,
                  "The file is larger than " + std::to_string(limits_.file_bytes) + " bytes.");
  }
  SharedFile file;
  file.name = safe_file_name(req.get_param_value("name"));
  const char* picture = picture_type(req.body);
  if (picture != nullptr) file.type = picture;
  file.data = std::make_shared<const std::string>(req.body);
  const std::size_t size = file.data->size();
  {
    std::lock_guard lock(mutex_);
    Room& r = rooms_[room];
    file.id = ++r.last_file;
    r.files.push_back(file);
    while (r.files.size() > limits_.files) r.files.pop_front();
  }
  const std::string url = "/chat/" + room + "/files/" + std::to_string(file.id) + "/" + file.name;
  std::string data = ",\"file\":{\"url\":";
  json_string(data, url);
  data += ",\"name\":";
  json_string(data, file.name);
  data +=
      ",\"size\":" + std::to_string(size) + ",\"picture\":" + (picture ? "true" : "false") + "}";
  Post(room, from, "shared " + file.name, data);
  res.status = 201;
  res.set_header("Location", url);
}

void ChatRooms::Fetch(httplib::Response& res, const std::string& room, std::uint64_t id) {
  std::optional<SharedFile> file;
  {
    std::lock_guard lock(mutex_);
    for (const SharedFile& f : rooms_[room].files)
      if (f.id == id) file = f;
  }
  if (!file) return refuse(res, 404, "That file is no longer here.");
  // Saved, never shown in place of a page, and never taken for another type than it is sent as.
  res.set_header("Content-Disposition", "attachment; filename=\"" + file->name + "\"");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(*file->data, file->type);
}

void ChatRooms::Leave(Listener* listener) {
  {
    std::lock_guard lock(mutex_);
    rooms_[listener->room].listeners.erase(listener);
    --listeners_;
  }
  close(listener->wake);
  delete listener;
}

void ChatRooms::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto& [name, room] : rooms_)
    for (Listener* listener : room.listeners) eventfd_write(listener->wake, 1);
}

void ChatRooms::Listen(const httplib::Request& req, httplib::Response& res,
                       const std::string& room) {
  // The lines a page already has: the browser says so when it reconnects by itself, the page
  // when it starts a stream anew.
  std::optional<std::uint64_t> after = parse_id(req.get_header_value("Last-Event-ID"));
  if (!after) after = parse_id(req.get_param_value("after"));

  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) return refuse(res, 503, "The server cannot take another reader now.");
  auto* listener = new Listener{room, {}, false, wake};
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || listeners_ >= limits_.listeners) {
      close(wake);
      delete listener;
      return refuse(res, 503, "Too many open pages; try again later.");
    }
    ++listeners_;
    Room& r = rooms_[room];
    r.listeners.insert(listener);
    // Ids of a server that was restarted start again: a page that is ahead gets everything.
    const std::uint64_t since = after && *after <= r.last_id ? *after : 0;
    listener->pending = "retry: 5000\n\n";
    for (const auto& [id, event] : r.lines)
      if (id > since) listener->pending += event;
    listener->pending += "event: ready\ndata: " + std::to_string(r.last_id) + "\n\n";
  }
  // The guard leaves the room when the response goes, whether or not the stream ever began.
  std::shared_ptr<Listener> guard(listener, [this](Listener* l) { Leave(l); });

  const int socket = connection_socket(req);
  if (socket >= 0) {
    const int yes = 1;  // each event goes out at once, not held back to be sent with the next
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }
  const int keep_alive_ms = static_cast<int>(limits_.keep_alive.count());
  res.set_chunked_content_provider("text/event-stream", [this, guard, socket, keep_alive_ms](
                                                            std::size_t, httplib::DataSink& sink) {
    Listener& l = *guard;
    for (;;) {
      std::string out;
      {
        std::lock_guard lock(mutex_);
        if (stopping_ || l.dropped) return false;
        out.swap(l.pending);
      }
      if (!out.empty()) return sink.write(out.data(), out.size());

      // A socket below zero is left out by poll: then only a failed write tells.
      pollfd fds[2] = {{l.wake, POLLIN, 0}, {socket, POLLRDHUP, 0}};
      const int ready = poll(fds, 2, keep_alive_ms);
      if (ready < 0 && errno != EINTR) return false;
      // The reader closed its end, or the connection failed.
      if (fds[1].revents != 0) return false;
      if (ready == 0) {
        static constexpr std::string_view kKeepAlive = ": keep-alive\n\n";
        return sink.write(kKeepAlive.data(), kKeepAlive.size());
      }
      eventfd_t ignored = 0;
      eventfd_read(l.wake, &ignored);
    }
  });
}

void ChatRooms::AddRoutes(httplib::Server& server) {
  server.Post(R"(/chat/([^/]+)/lines)", [this](const httplib::Request& req,
                                               httplib::Response& res) {
    const std::string room = req.matches[1];
    if (!IsRoom(room)) return refuse(res, 404, "There is no such room.");
    if (req.body.size() > limits_.line_body) {
      return refuse(res, 413,
                    "A line is at most " + std::to_string(limits_.line_body) + " bytes, posted.");
    }
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
      return refuse(res, 415, "A line is posted as a form (application/x-www-form-urlencoded).");
    httplib::Params fields;
    httplib::detail::parse_query_text(req.body, fields);
    if (fields.count("name") != 1 || fields.count("text") != 1)
      return refuse(res, 400, "A line has one name and one text.");
    const std::string name = trim(fields.find("name")->second);
    const std::string text = trim(fields.find("text")->second);
    for (const auto& problem : {check_field("name", name, limits_.name_chars),
                                check_field("line", text, limits_.text_chars)}) {
      if (problem) return refuse(res, problem->first, problem->second);
    }
    Post(room, name, text);
    res.status = 204;
  });

  server.Post(R"(/chat/([^/]+)/files)",
              [this](const httplib::Request& req, httplib::Response& res) {
                const std::string room = req.matches[1];
                if (!IsRoom(room)) return refuse(res, 404, "There is no such room.");
                Share(req, res, room);
              });

  server.Get(R"(/chat/([^/]+)/files/([0-9]+)(?:/[^/]*)?)",
             [this](const httplib::Request& req, httplib::Response& res) {
               const std::string room = req.matches[1];
               const auto id = parse_id(req.matches[2]);
               if (!IsRoom(room) || !id) return refuse(res, 404, "There is no such file.");
               Fetch(res, room, *id);
             });

  server.Get(R"(/chat/([^/]+)/events)",
             [this](const httplib::Request& req, httplib::Response& res) {
               const std::string room = req.matches[1];
               if (!IsRoom(room)) return refuse(res, 404, "There is no such room.");
               Listen(req, res, room);
             });
}

}  // namespace site_chat
