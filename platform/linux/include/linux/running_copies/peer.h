// A copy's socket in the meeting folder, from both ends: reaching another copy, and serving the
// requests that reach this one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace linux_platform {

// Where a copy's socket lies: the folder, its descriptor (for paths too long for a socket
// address) and the file's name in it.
struct SocketPlace {
  const std::string& folder;
  int folderFd = -1;
  std::string name;
};

// What a connection to a copy's socket tells about that copy.
enum class Liveness {
  Alive,    // it took the connection, and runs as this user
  Died,     // nobody listens there any more
  Unknown,  // it did not take the connection in time, or it is not ours
};

// Connects to a copy's socket, waiting until `deadline` for a copy too busy to take it. When
// alive and `keep` is given, the connected socket is handed back there.
Liveness Reach(const SocketPlace& place, int* keep, std::chrono::steady_clock::time_point deadline);

// The listening end of this copy's socket. Peers are accepted only when they run as this user and
// `admits` lets them; a connection carries one request, of at most kMaxRequestBytes, handed to
// `received` once its line is whole. Single-threaded: served from the GLib main context given, a
// few connections per turn of its loop; a connection that sends nothing is closed after a second.
class RequestServer {
 public:
  using Admits = std::function<bool(long peerPid)>;
  using Received = std::function<void(std::string_view received, long peerPid)>;

  RequestServer(GMainContext* context, Admits admits, Received received);
  ~RequestServer();
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;

  // Makes the socket and listens on it; not yet served.
  bool Listen(const SocketPlace& place);
  // Serves what comes, from the next turn of the loop on.
  void Serve();
  // Closes every connection and the socket.
  void Stop();
  bool Listening() const { return listenFd_ >= 0; }

 private:
  struct Connection;
  friend struct ServerGlue;
  void Accept();
  void Read(Connection& connection);
  void Drop(int fd);

  GMainContext* context_ = nullptr;
  Admits admits_;
  Received received_;
  int listenFd_ = -1;
  GSource* listenSource_ = nullptr;
  std::uint64_t serial_ = 0;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace linux_platform
