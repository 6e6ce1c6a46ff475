// Both ends of a copy's socket.
#include "linux/running_copies/peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "glib_sources.h"
#include "linux/running_copies/codec.h"

namespace linux_platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxConnections = 8;
constexpr int kListenBacklog = 128;
constexpr guint kIdleMillis = 1000;  // a connection that sends nothing is closed
// Connections taken per turn of the main loop: a flood of them waits its turn with the windows.
constexpr int kAcceptsPerTurn = 16;

// The address of a socket file; a path too long for sun_path goes through the folder's
// descriptor in /proc.
std::optional<sockaddr_un> SocketAddress(const SocketPlace& place) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string chosen = place.folder + "/" + place.name;
  if (chosen.size() >= sizeof address.sun_path) {
    chosen = "/proc/self/fd/" + std::to_string(place.folderFd) + "/" + place.name;
    if (place.folderFd < 0 || chosen.size() >= sizeof address.sun_path) return std::nullopt;
  }
  std::memcpy(address.sun_path, chosen.c_str(), chosen.size() + 1);
  return address;
}

// The process at the other end when it runs as this user.
std::optional<ucred> OwnPeer(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    return std::nullopt;
  }
  return peer;
}

}  // namespace

Liveness Reach(const SocketPlace& place, int* keep, Clock::time_point deadline) {
  std::optional<sockaddr_un> address = SocketAddress(place);
  if (!address) return Liveness::Unknown;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Liveness::Unknown;
  int rc;
  while ((rc = connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address)) != 0 &&
         (errno == EAGAIN || errno == EINTR) && Clock::now() < deadline) {
    // The copy has not taken its pending connections for a while: wait a little.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (rc != 0) {
    const int error = errno;
    close(fd);
    return error == ECONNREFUSED ? Liveness::Died : Liveness::Unknown;
  }
  if (!OwnPeer(fd)) {
    close(fd);
    return Liveness::Unknown;
  }
  if (keep != nullptr) {
    *keep = fd;
  } else {
    close(fd);
  }
  return Liveness::Alive;
}

// --- serving

struct RequestServer::Connection {
  RequestServer* server = nullptr;
  int fd = -1;
  long peerPid = 0;
  std::uint64_t serial = 0;
  std::string buffer;
  GSource* readable = nullptr;
  GSource* idle = nullptr;
};

// The C callbacks of the main loop's sources.
struct ServerGlue {
  static gboolean OnAcceptable(gint /*fd*/, GIOCondition /*condition*/, gpointer self) {
    static_cast<RequestServer*>(self)->Accept();
    return G_SOURCE_CONTINUE;
  }
  static gboolean OnReadable(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
    auto* connection = static_cast<RequestServer::Connection*>(data);
    connection->server->Read(*connection);  // may free the connection
    return G_SOURCE_CONTINUE;
  }
  static gboolean OnIdle(gpointer data) {
    auto* connection = static_cast<RequestServer::Connection*>(data);
    connection->server->Drop(connection->fd);
    return G_SOURCE_REMOVE;
  }
};

RequestServer::RequestServer(GMainContext* context, Admits admits, Received received)
    : context_(context), admits_(std::move(admits)), received_(std::move(received)) {}

RequestServer::~RequestServer() {
  Stop();
}

bool RequestServer::Listen(const SocketPlace& place) {
  std::optional<sockaddr_un> address = SocketAddress(place);
  if (!address) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const std::string path = place.folder + "/" + place.name;
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(fd, kListenBacklog) != 0) {
    close(fd);
    unlink(path.c_str());
    return false;
  }
  listenFd_ = fd;
  return true;
}

void RequestServer::Serve() {
  if (listenFd_ < 0 || listenSource_ != nullptr) return;
  listenSource_ = AttachFdSource(listenFd_, G_IO_IN, &ServerGlue::OnAcceptable, this, context_);
}

void RequestServer::Stop() {
  while (!connections_.empty()) Drop(connections_.begin()->first);
  DestroySource(listenSource_);
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

void RequestServer::Accept() {
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: all taken; anything else: try again when the loop next turns
    }
    const std::optional<ucred> peer = OwnPeer(fd);
    if (!peer) {
      close(fd);  // only copies running as this user may ask
      continue;
    }
    if (admits_ && !admits_(peer->pid)) {
      close(fd);  // it has asked too often: whatever it sends now would be dropped anyway
      continue;
    }
    if (connections_.size() >= kMaxConnections) {
      // The one waiting longest gives way, so a stuck client cannot shut out the others.
      auto oldest = std::min_element(
          connections_.begin(), connections_.end(),
          [](const auto& a, const auto& b) { return a.second->serial < b.second->serial; });
      Drop(oldest->first);
    }
    auto connection = std::make_unique<Connection>();
    connection->server = this;
    connection->fd = fd;
    connection->peerPid = peer->pid;
    connection->serial = ++serial_;
    connection->readable =
        AttachFdSource(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                       &ServerGlue::OnReadable, connection.get(), context_);
    connection->idle = AttachTimeout(kIdleMillis, &ServerGlue::OnIdle, connection.get(), context_);
    Connection& added = *connection;
    connections_[fd] = std::move(connection);
    // Most requests are already there in full, and the many probes that send nothing have
    // already closed: both are settled at once rather than holding a place.
    Read(added);
  }
}

void RequestServer::Read(Connection& connection) {
  char chunk[kMaxRequestBytes];
  while (true) {
    const std::size_t room = kMaxRequestBytes - connection.buffer.size();
    if (room == 0) {
      Drop(connection.fd);  // too long for a request
      return;
    }
    const ssize_t n = recv(connection.fd, chunk, room, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      Drop(connection.fd);  // closed or failed before a whole line came
      return;
    }
    connection.buffer.append(chunk, static_cast<std::size_t>(n));
    if (connection.buffer.find('\n') != std::string::npos) {
      std::string received = std::move(connection.buffer);
      const long peerPid = connection.peerPid;
      Drop(connection.fd);
      if (received_) received_(received, peerPid);
      return;
    }
  }
}

void RequestServer::Drop(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  std::unique_ptr<Connection> connection = std::move(it->second);
  connections_.erase(it);
  DestroySource(connection->readable);
  DestroySource(connection->idle);
  close(connection->fd);
}

}  // namespace linux_platform
