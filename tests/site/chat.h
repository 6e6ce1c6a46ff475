// The demo site's live chat: the rooms' recent lines in memory, and every open page of a room
// told of a new line at once over a server-sent event stream.
//
//   POST /chat/ROOM/lines    form fields name and text; 204 once every open page of ROOM is told
//   GET  /chat/ROOM/events   text/event-stream: the room's last lines (after the id in a
//                            Last-Event-ID header or ?after=N, when given), an event "ready",
//                            then each new line as it is posted; ": keep-alive" comments while
//                            the room is quiet
//
// A room is a folder of the site with an index.html (/westside/ is the room "westside"), so the
// rooms, and the memory they take, are bounded by the site's pages.
#pragma once

#include <httplib.h>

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

 private:
  struct Listener;
  struct Room {
    std::deque<std::pair<std::uint64_t, std::string>> lines;  // id, the event as sent
    std::uint64_t last_id = 0;
    std::set<Listener*> listeners;
  };

  bool IsRoom(const std::string& name) const;
  void Post(const std::string& room, const std::string& name, const std::string& text);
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
