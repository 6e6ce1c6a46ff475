// velvetden-site: the demo chat site on loopback, for running the client without the real
// community and for end-to-end tests.
//
//   velvetden-site --root DIR [--port N] [--log FILE] [--port-file FILE] [--home-leaves]
//
// Listens on 127.0.0.1 only. Serves the files under DIR, and a few routes the tests lean on:
//   /redirect-away       302 to /elsewhere.html
//   /redirect?to=PATH    302 to PATH (a local absolute path only; anything else is a 400)
//   /slow?ms=N           waits N ms (0..10000, default 1000), then answers with a small page
//   /stall               sends the headers of a page and then nothing, until the server stops
//                        (at most kMaxStall)
//   /attachment?name=F   a small text file that asks to be saved as F (Content-Disposition:
//                        attachment); F is printable, without quotes or backslashes, else a 400
//   /broken-attachment?name=F   an attachment as above that declares kBrokenLength bytes, sends
//                        half of them and drops the connection
//   /chat/ROOM/...       the rooms' live chat and the files shared in them (see chat.h)
//   /sign-in/REALM/ANYTHING
//                        a page behind HTTP authentication (Basic, realm "VelvetDen REALM", user
//                        "ann", password "velvet"): 401 until they come; every request that
//                        brings an Authorization header is also logged as "AUTHORIZED HOST TARGET"
// With --home-leaves the home page "/" leaves the site at once (a refresh to /elsewhere.html),
// as a broken or hijacked site would.
// Every request is written as one line "METHOD TARGET" to stdout and, with --log, appended to
// FILE, before it is answered: a test that got its answer can read the line at once.
// With --port 0 a free port is picked; --port-file gets the port once the socket is listening
// (written atomically, removed again on a clean exit). SIGTERM or SIGINT stops the server.

#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "chat.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kDefaultPort = 8765;
constexpr int kMaxSlowMs = 10000;
constexpr int kDefaultSlowMs = 1000;
// A stalled answer gives its thread back in the end, whoever waits for it.
constexpr std::chrono::minutes kMaxStall{3};
// What /broken-attachment declares: half of it comes.
constexpr size_t kBrokenLength = 64 * 1024;

struct Options {
  fs::path root;
  int port = kDefaultPort;
  std::optional<fs::path> log;
  std::optional<fs::path> port_file;
  bool home_leaves = false;
};

void print_usage(std::ostream& out) {
  out << "usage: velvetden-site --root DIR [--port N] [--log FILE] [--port-file FILE] "
         "[--home-leaves]\n"
         "  --root DIR        folder to serve (required)\n"
         "  --port N          port on 127.0.0.1, 0 picks a free one (default "
      << kDefaultPort
      << ")\n"
         "  --log FILE        also append one line per request to FILE\n"
         "  --port-file FILE  write the port to FILE once listening\n"
         "  --home-leaves     the home page leaves the site at once\n";
}

std::optional<int> parse_int(std::string_view text, int lo, int hi) {
  int value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < lo || value > hi)
    return std::nullopt;
  return value;
}

// Returns the options, or an error message.
std::variant<Options, std::string> parse_args(int argc, char** argv) {
  Options opts;
  bool have_root = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--home-leaves") {
      opts.home_leaves = true;
      continue;
    }
    if (arg != "--root" && arg != "--port" && arg != "--log" && arg != "--port-file")
      return "unknown argument '" + std::string(arg) + "'";
    if (i + 1 >= argc) return std::string(arg) + " needs a value";
    const std::string value = argv[++i];
    if (arg == "--root") {
      opts.root = value;
      have_root = true;
    } else if (arg == "--port") {
      auto port = parse_int(value, 0, 65535);
      if (!port) return "--port wants a number from 0 to 65535, not '" + value + "'";
      opts.port = *port;
    } else if (arg == "--log") {
      opts.log = value;
    } else {
      opts.port_file = value;
    }
  }
  if (!have_root) return std::string("--root is required");
  std::error_code ec;
  fs::path root = fs::canonical(opts.root, ec);
  if (ec) return "cannot use root '" + opts.root.string() + "': " + ec.message();
  if (!fs::is_directory(root, ec)) return "root '" + opts.root.string() + "' is not a folder";
  opts.root = std::move(root);
  return opts;
}

// One line per request to stdout and the log file; whole lines only, flushed at once.
class RequestLog {
 public:
  bool open(const fs::path& path) {
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
  }
  ~RequestLog() {
    if (file_) std::fclose(file_);
  }
  RequestLog() = default;
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void write(const std::string& method, const std::string& target) {
    std::string line = method + ' ' + target;
    // Keep it one line whatever the client sent.
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    line += '\n';
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (file_) {
      std::fwrite(line.data(), 1, line.size(), file_);
      if (std::fflush(file_) != 0 && !warned_) {
        warned_ = true;
        std::fprintf(stderr, "velvetden-site: writing the request log failed: %s\n",
                     std::strerror(errno));
      }
    }
  }

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool warned_ = false;
};

// Lets a waiting /slow request end early when the server is asked to stop.
class StopSignal {
 public:
  void raise() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
  }
  // Waits for the given time; returns false if the wait was cut short by raise().
  bool wait_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, duration, [this] { return stopping_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string content_type_for(const fs::path& file) {
  const std::string ext = lower(file.extension().string());
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".gif") return "image/gif";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".webp") return "image/webp";
  return "application/octet-stream";
}

bool is_within(const fs::path& root, const fs::path& p) {
  return std::mismatch(root.begin(), root.end(), p.begin(), p.end()).first == root.end();
}

// The regular file `candidate` names, resolved through symlinks, if it stays inside root.
std::optional<fs::path> regular_file_in_root(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  fs::path real = fs::canonical(candidate, ec);
  if (ec || !is_within(root, real) || !fs::is_regular_file(real, ec) || ec) return std::nullopt;
  return real;
}

// Maps a decoded URL path to a file under root; nullopt means "not found". The path is built
// one segment at a time (so "//etc" cannot turn into an absolute path), ".." is refused
// outright, and the result is checked again after symlinks are resolved.
std::optional<fs::path> resolve(const fs::path& root, const std::string& url_path) {
  if (url_path.empty() || url_path.front() != '/' || url_path.find('\0') != std::string::npos)
    return std::nullopt;
  fs::path candidate = root;
  std::string_view rest(url_path);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment == "..") return std::nullopt;
    if (segment.empty() || segment == ".") continue;
    candidate /= std::string(segment);
  }

  const bool wants_folder = url_path.back() == '/';
  std::error_code ec;
  if (wants_folder) {
    // "/room/" is the room's index page; a file asked for as a folder is not found.
    if (!fs::is_directory(candidate, ec)) return std::nullopt;
    return regular_file_in_root(root, candidate / "index.html");
  }
  if (auto file = regular_file_in_root(root, candidate)) return file;
  // "/room" (no slash) is never redirected to "/room/": it is room.html if there is one.
  if (candidate == root) return std::nullopt;
  fs::path with_html = candidate;
  with_html += ".html";
  return regular_file_in_root(root, with_html);
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(data).str();
}

std::string small_page(const std::string& title, const std::string& text) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head>\n<body style=\"background:#14081c;color:#eee;font-family:sans-serif\">"
         "<h1>" +
         title + "</h1><p>" + text + "</p></body></html>\n";
}

void send_error(httplib::Response& res, int status, const std::string& title,
                const std::string& text) {
  res.status = status;
  res.set_content(small_page(title, text), "text/html; charset=utf-8");
}

// A redirect target must be a path on this site: "/x", never "//host" or "/\host" (which a
// browser takes as another host), and nothing that could break the header.
// A file name the attachments may suggest: printable, without quotes or backslashes.
bool is_attachment_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
  });
}

// The attachments' answer asks to save it under its ?name=, a 400 for a name it may not suggest;
// false when it is the 400.
bool ask_to_save(const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.get_param_value("name");
  if (!is_attachment_name(name)) {
    send_error(res, 400, "Bad name",
               req.path + "?name= wants printable text without quotes or backslashes.");
    return false;
  }
  res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  return true;
}

bool is_local_path(const std::string& to) {
  if (to.empty() || to.front() != '/') return false;
  if (to.size() > 1 && (to[1] == '/' || to[1] == '\\')) return false;
  return std::none_of(to.begin(), to.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

void add_routes(httplib::Server& server, const Options& opts, StopSignal& stop) {
  const fs::path& root = opts.root;
  if (opts.home_leaves) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" "
          "content=\"0;url=/elsewhere.html\">"
          "<title>Leaving</title></head><body></body></html>",
          "text/html; charset=utf-8");
    });
  }
  server.Get("/redirect-away", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/elsewhere.html", 302);
  });

  server.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
    const std::string to = req.get_param_value("to");
    if (!is_local_path(to)) {
      send_error(res, 400, "Bad redirect",
                 "/redirect?to= wants a path on this site starting with a single /.");
      return;
    }
    res.set_redirect(to, 302);
  });

  server.Get("/slow", [&stop](const httplib::Request& req, httplib::Response& res) {
    int ms = kDefaultSlowMs;
    if (req.has_param("ms")) {
      auto parsed = parse_int(req.get_param_value("ms"), 0, kMaxSlowMs);
      if (!parsed) {
        send_error(res, 400, "Bad delay",
                   "/slow?ms= wants a number from 0 to " + std::to_string(kMaxSlowMs) + ".");
        return;
      }
      ms = *parsed;
    }
    stop.wait_for(std::chrono::milliseconds(ms));
    res.set_content(small_page("Slow page", "Answered after " + std::to_string(ms) + " ms."),
                    "text/html; charset=utf-8");
  });

  server.Get("/stall", [&stop](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html; charset=utf-8",
                                     [&stop](size_t, httplib::DataSink&) {
                                       // The headers are out: the body never comes.
                                       stop.wait_for(kMaxStall);
                                       return false;
                                     });
  });

  server.Get("/attachment", [](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("name");
    if (!ask_to_save(req, res)) return;
    res.set_content("attachment " + name + "\n", "text/plain; charset=utf-8");
  });

  server.Get("/broken-attachment", [](const httplib::Request& req, httplib::Response& res) {
    if (!ask_to_save(req, res)) return;
    res.set_content_provider(kBrokenLength, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               // Half of it, and then the connection goes.
                               if (offset >= kBrokenLength / 2) return false;
                               const std::string half(kBrokenLength / 2, 'x');
                               return sink.write(half.data(), half.size());
                             });
  });

  server.Get(".*", [&root](const httplib::Request& req, httplib::Response& res) {
    const auto file = resolve(root, req.path);
    if (!file) {
      send_error(res, 404, "Not found", "There is nothing here.");
      return;
    }
    auto data = read_file(*file);
    if (!data) {
      send_error(res, 500, "Read error", "The file could not be read.");
      return;
    }
    res.set_content(std::move(*data), content_type_for(*file).c_str());
  });
}

// A page behind HTTP authentication. The log line says which host name (which origin) the
// credentials were sent to, right or wrong, so a test sees what a frame of another origin got.
void add_sign_in_route(httplib::Server& server, RequestLog& log) {
  server.Get("/sign-in/([a-z]+)/.*", [&log](const httplib::Request& req, httplib::Response& res) {
    const std::string given = req.get_header_value("Authorization");
    if (!given.empty()) log.write("AUTHORIZED", req.get_header_value("Host") + " " + req.target);
    if (given == "Basic YW5uOnZlbHZldA==") {  // "ann:velvet"
      res.set_content(small_page("Signed in", "Welcome back, ann."), "text/html; charset=utf-8");
      return;
    }
    res.set_header("WWW-Authenticate", "Basic realm=\"VelvetDen " + req.matches[1].str() + "\"");
    send_error(res, 401, "Sign-in needed", "This page is for members.");
  });
}

bool write_port_file(const fs::path& path, int port) {
  fs::path tmp = path;
  tmp += ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << port << '\n';
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(tmp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(std::cout);
      return 0;
    }
  }
  auto parsed = parse_args(argc, argv);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "velvetden-site: " << *error << '\n';
    print_usage(std::cerr);
    return 2;
  }
  const Options opts = std::get<Options>(std::move(parsed));

  // SIGTERM and SIGINT are taken by one thread with sigwait-style calls, so the server is
  // stopped from ordinary code rather than from a signal handler. Block them before any
  // other thread exists so every thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  RequestLog log;
  if (opts.log && !log.open(*opts.log)) {
    std::cerr << "velvetden-site: cannot open log '" << opts.log->string()
              << "': " << std::strerror(errno) << '\n';
    return 1;
  }

  // Declared before the server: its threads use the rooms until it is gone.
  site_chat::ChatRooms rooms(opts.root);
  httplib::Server server;
  StopSignal stop;
  // Every open event stream holds a thread of the server's for as long as it is open.
  server.new_task_queue = [threads = rooms.Threads()] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(rooms.MaxBody());
  // httplib's default also sets SO_REUSEPORT, which would let a second server share the port
  // unnoticed and take half the requests. SO_REUSEADDR alone still allows a quick restart.
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_keep_alive_timeout(1);  // idle connections must not hold up a shutdown for long
  server.set_default_headers({{"Cache-Control", "no-store"}});
  server.set_pre_routing_handler([&log](const httplib::Request& req, httplib::Response&) {
    log.write(req.method, req.target);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  rooms.AddRoutes(server);
  add_sign_in_route(server, log);
  add_routes(server, opts, stop);

  int port = opts.port;
  if (port == 0) {
    port = server.bind_to_any_port(kHost);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(kHost, port)) {
    port = 0;
  }
  if (port == 0) {
    std::cerr << "velvetden-site: cannot listen on " << kHost << ':' << opts.port << '\n';
    return 1;
  }
  if (opts.port_file && !write_port_file(*opts.port_file, port)) {
    std::cerr << "velvetden-site: cannot write port file '" << opts.port_file->string() << "'\n";
    return 1;
  }
  std::cerr << "velvetden-site: serving " << opts.root.string() << " on http://" << kHost << ':'
            << port << '/' << std::endl;

  std::atomic<bool> listening_done{false};
  std::atomic<int> stopped_by{0};
  std::thread signal_thread([&] {
    bool stop_requested = false;
    bool stop_called = false;
    while (!listening_done) {
      const timespec tick{0, 100'000'000};
      const int sig = sigtimedwait(&stop_signals, nullptr, &tick);
      if (sig > 0 && !stop_requested) {
        stop_requested = true;
        stopped_by = sig;
        stop.raise();
        rooms.Stop();
      }
      // stop() only acts on a running server, and must be called once: until listening
      // has really begun, keep trying on every tick.
      if (stop_requested && !stop_called && server.is_running()) {
        server.stop();
        stop_called = true;
      }
    }
  });

  server.listen_after_bind();
  listening_done = true;
  signal_thread.join();

  if (opts.port_file) {
    std::error_code ignored;
    fs::remove(*opts.port_file, ignored);
  }
  if (stopped_by != 0) {
    std::cerr << "velvetden-site: stopped by " << (stopped_by == SIGINT ? "SIGINT" : "SIGTERM")
              << '\n';
    return 0;
  }
  std::cerr << "velvetden-site: the server stopped unexpectedly\n";
  return 1;
}
