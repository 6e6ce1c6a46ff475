// The demo site's live chat: the rooms' recent lines in memory, and every open page of a room
// told of a new line at once over a server-sent event stream.
//
//   POST /chat/ROOM/lines    form fields name and text; 204 once every open page of ROOM is told
//   GET  /chat/ROOM/events   text/event-stream: the room's last lines (after the id in a
//                            Last-Event-ID header or ?after=N, when given), an event "ready",
//                            then each new line as it is posted; ": keep-alive" comments while
//                            the room is quiet
//   POST /chat/ROOM/files?name=FILE&from=NAME
//                            a file shared in the room: the request's body, at most 2 MiB; 201
//                            once every open page of ROOM is told of a line "shared FILE" that
//                            links to it (the event's data has a "file" with its url, name, size
//                            and whether it is a picture)
//   GET  /chat/ROOM/files/ID/FILE
//                            the file, always as an attachment of a safe name, never sniffed; a
//                            picture (PNG, JPEG, GIF, WebP, told by its first bytes) with its
//                            type, so that a page can show it, anything else as octet-stream.
//                            A room keeps its last 8 files, in memory only
//
// A room is a folder of the site with an index.html (/westside/ is the room "westside"), so the
// rooms, and the memory they take, are bounded by the site's pages.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace site_chat {

struct Limits {
  std::size_t history = 200;        // lines kept per room
  std::size_t name_chars = 32;      // characters of a sender's name
  std::size_t text_chars = 300;     // characters of a line
  std::size_t listeners = 32;       // open event streams, all rooms together
  std::size_t backlog = 64 * 1024;  // bytes waiting for one slow reader before it is dropped
  std::chrono::milliseconds keep_alive{20000};
  std::size_t line_body = 4096;              // bytes of a posted line, form-encoded
  std::size_t file_bytes = 2 * 1024 * 1024;  // bytes of a shared file
  std::size_t files = 8;                     // files kept per room, the oldest dropped
};

class ChatRooms {
 public:
  ChatRooms(std::filesystem::path root, Limits limits = {});
  ~ChatRooms();
  ChatRooms(const ChatRooms&) = delete;
  ChatRooms& operator=(const ChatRooms&) = delete;

  // The routes above. The rooms must outlive the server.
  void AddRoutes(httplib::Server& server);
  // Ends every event stream and refuses new ones, so that the server's threads can be joined.
  void Stop();
  // Threads the server needs: one per open stream, and some for everything else.
  std::size_t Threads() const { return limits_.listeners + 16; }
  // The largest request body the routes take.
  std::size_t MaxBody() const { return std::max(limits_.line_body, limits_.file_bytes); }

 private:
  struct Listener;
  struct SharedFile {
    std::uint64_t id = 0;
    std::string name;  // safe to send in a header and to save under
    const char* type = "application/octet-stream";
    std::shared_ptr<const std::string> data;
  };
  struct Room {
    std::deque<std::pair<std::uint64_t, std::string>> lines;  // id, the event as sent
    std::uint64_t last_id = 0;
    std::set<Listener*> listeners;
    std::deque<SharedFile> files;
    std::uint64_t last_file = 0;
  };

  bool IsRoom(const std::string& name) const;
  // file: more of the event's data, ",\"file\":{...}", or "".
  void Post(const std::string& room, const std::string& name, const std::string& text,
            const std::string& file = "");
  void Share(const httplib::Request& req, httplib::Response& res, const std::string& room);
  void Fetch(httplib::Response& res, const std::string& room, std::uint64_t id);
  void Listen(const httplib::Request& req, httplib::Response& res, const std::string& room);
  void Leave(Listener* listener);

  const std::filesystem::path root_;
  const Limits limits_;
  std::mutex mutex_;
  std::map<std::string, Room> rooms_;
  std::size_t listeners_ = 0;
  bool stopping_ = false;
};

}  // namespace site_chat
