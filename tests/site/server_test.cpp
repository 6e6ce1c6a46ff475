// Runs the real velvetden-site binary on a free loopback port and talks HTTP to it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn below, so the server runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The whole file as raw bytes. It serves the request log, the port file, the captured stdout and
// stderr, and the kernel's socket tables alike.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// Creates the parent folders first, so a fixture can name a nested path such as
// root/westside/index.html in one call. Binary mode keeps bytes such as the PNG signature
// unchanged.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Splits on '\n' with getline, so a trailing newline adds no empty last entry. For example, "GET
// /\nGET /x\n" gives two lines, which the exact vector comparisons of the logs depend on.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A fresh folder for each test, made by mkdtemp. It is removed with everything in it on
// destruction, and errors are ignored so a half-built fixture can still be torn down.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "velvetden-site-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string whose
    // data() is passed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One velvetden-site process with its stdout and stderr in files.
class ServerProcess {
 public:
  // argv[0] is the binary's path. The char pointers point into `args`, which stays alive and
  // unmodified until posix_spawn has returned.
  ServerProcess(const fs::path& work, std::vector<std::string> args)
      : stdout_(work / "stdout.txt"), stderr_(work / "stderr.txt") {
    args.insert(args.begin(), VELVETDEN_SITE_SERVER);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, fd 1 and fd 2 go to files truncated at start, so out() and err() show only
    // this run's output.
    posix_spawn_file_actions_addopen(&actions, 1, stdout_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const int rc =
        posix_spawn(&pid_, VELVETDEN_SITE_SERVER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " VELVETDEN_SITE_SERVER);
  }

  // If the exit was not seen yet, the process gets SIGTERM and five seconds to leave, then SIGKILL
  // and a blocking waitpid, so no process outlives the test.
  ~ServerProcess() {
    if (!exit_status_) {
      ::kill(pid_, SIGTERM);
      if (!wait_exit(5s)) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
      }
    }
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The exit code once the process has ended within the timeout (-1 when killed by a signal).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exit_status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal becomes -1, so a test expecting exit code 0 fails when the server had
        // to be killed.
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(10ms);
    }
    return exit_status_;
  }

  // Waits until the server has written its port file; nullopt if it exited or took too long.
  std::optional<int> wait_port(const fs::path& port_file) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(port_file)) {
        const std::string text = read_text(port_file);
        return std::stoi(text);
      }
      if (wait_exit(0ms)) return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  // Sends `sig` to the server without waiting; wait_exit observes the outcome.
  void signal(int sig) const { ::kill(pid_, sig); }
  std::string out() const { return read_text(stdout_); }
  std::string err() const { return read_text(stderr_); }

 private:
  fs::path stdout_;
  fs::path stderr_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

// A running server on a port of its own choosing, serving `root`.
class RunningSite {
 public:
  // Port 0 lets the kernel pick a free port. log_ and port_file_ are declared before process_, so
  // they are already initialised when process_'s argument list reads them.
  RunningSite(const fs::path& work, const fs::path& root)
      : log_(work / "requests.log"),
        port_file_(work / "port"),
        process_(work, {"--root", root.string(), "--port", "0", "--log", log_.string(),
                        "--port-file", port_file_.string()}) {
    auto port = process_.wait_port(port_file_);
    // The server's stderr goes into the message, so a failed start says why.
    if (!port) throw std::runtime_error("velvetden-site did not start: " + process_.err());
    port_ = *port;
  }

  // Each call makes a new client on the chosen port. The 15 s read timeout exceeds the longest
  // /slow delay of 10 s.
  httplib::Client client() const {
    httplib::Client cli("127.0.0.1", port_);
    // Targets such as "/%2e%2e/..." must reach the server undecoded and unre-encoded for the path
    // tests to mean anything.
    cli.set_url_encode(false);  // send every target exactly as written
    cli.set_connection_timeout(5s);
    cli.set_read_timeout(15s);
    return cli;
  }

  int port() const { return port_; }
  const fs::path& log() const { return log_; }
  const fs::path& port_file() const { return port_file_; }
  ServerProcess& process() { return process_; }

 private:
  fs::path log_;
  fs::path port_file_;
  ServerProcess process_;
  int port_ = 0;
};

// A served folder with one of everything, and a secret next to it that must never be served.
class SiteServer : public ::testing::Test {
 protected:
  // The secret sits in work/outside, a sibling of root. Of the three symlinks, only
  // inside-link.html stays inside the root. gameroom has both a folder and a .html file, to tell
  // "/gameroom/" from "/gameroom". lobby has only a folder, so "/lobby" has nothing to fall back
  // to.
  void SetUp() override {
    const fs::path root = work_.path() / "root";
    secret_ = work_.path() / "outside" / "secret.txt";
    write_text(secret_, "TOP SECRET\n");
    write_text(root / "index.html", "<p>home page</p>");
    write_text(root / "style.css", "body{}");
    write_text(root / "app.js", "var x;");
    write_text(root / "pic.png", std::string("\x89PNG\r\n\x1a\n", 8));
    write_text(root / "photo.jpg", "\xff\xd8\xff");
    write_text(root / "logo.svg", "<svg/>");
    write_text(root / "westside" / "index.html", "<p>westside room</p>");
    write_text(root / "gameroom" / "index.html", "<p>gameroom folder</p>");
    write_text(root / "gameroom.html", "<p>gameroom page</p>");
    write_text(root / "lobby" / "index.html", "<p>lobby</p>");
    // A relative link target, resolved against root, so it names root/index.html.
    fs::create_symlink("index.html", root / "inside-link.html");
    fs::create_symlink(secret_, root / "outside-link.txt");
    fs::create_symlink(secret_.parent_path(), root / "outside-dir");
    // Started last, so every file exists before the first request.
    site_.emplace(work_.path(), root);
  }

  TempDir work_;
  fs::path secret_;
  std::optional<RunningSite> site_;
};

TEST_F(SiteServer, ServesFilesWithTheirTypes) {
  struct Case {
    const char* target;
    int status;
    const char* type;  // start of Content-Type, "" when not checked
    const char* body;  // part of the body, "" when not checked
  };
  // "/" and "/westside/" end in a slash and get the folder's index.html. "/index" finds nothing,
  // then finds index.html through the ".html" fallback. "/index.html/" asks for a file as a
  // folder, which is 404. The query of the last target is not part of the path.
  const Case cases[] = {
      {"/", 200, "text/html", "home page"},
      {"/index.html", 200, "text/html", "home page"},
      {"/westside/", 200, "text/html", "westside room"},
      {"/gameroom/", 200, "text/html", "gameroom folder"},
      {"/gameroom", 200, "text/html", "gameroom page"},  // room.html, not a redirect
      {"/lobby", 404, "", ""},                           // no lobby.html: not found, not moved
      {"/index", 200, "text/html", "home page"},
      {"/index.html/", 404, "", ""},
      {"/inside-link.html", 200, "text/html", "home page"},
      {"/style.css", 200, "text/css", ""},
      {"/app.js", 200, "text/javascript", ""},
      {"/pic.png", 200, "image/png", ""},
      {"/photo.jpg", 200, "image/jpeg", ""},
      {"/logo.svg", 200, "image/svg+xml", ""},
      {"/missing.html", 404, "text/html", "Not found"},
      {"/westside/index.html?x=1", 200, "text/html", "westside room"},
  };
  auto cli = site_->client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto res = cli.Get(c.target);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    // No case, not even a missing one, answers with a redirect.
    EXPECT_FALSE(res->has_header("Location"));
    // rfind(type, 0) == 0 is a starts-with test. With "" it is always true, and body.find("")
    // returns 0, so empty fields are unchecked as the Case comments say.
    EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u)
        << res->get_header_value("Content-Type");
    EXPECT_NE(res->body.find(c.body), std::string::npos) << res->body;
  }
  // HEAD gets the same status without a body.
  auto head = cli.Head("/westside/");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
}

TEST_F(SiteServer, NeverServesAnythingOutsideTheRoot) {
  // httplib decodes the percent-escapes before routing, so "%2e%2e" and "..%2f" arrive as ".."
  // segments and are refused. The doubled slash of "//tmp/..." is skipped as an empty segment, so
  // that target stays under root. The "%00" decodes to a NUL, which is refused outright.
  const std::string targets[] = {
      "/../outside/secret.txt",
      "/..",
      "/westside/../../outside/secret.txt",
      "/%2e%2e/outside/secret.txt",
      "/%2E%2E%2Foutside%2Fsecret.txt",
      "/westside/..%2f..%2foutside/secret.txt",
      "/" + secret_.string(),  // "//tmp/...": must not become an absolute path
      "/outside-link.txt",
      "/outside-dir/secret.txt",
      "/outside-dir/",
      "/index.html%00.png",
  };
  auto cli = site_->client();
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    auto res = cli.Get(target);
    // A dropped connection leaks nothing either, so only an actual answer is checked.
    if (!res) continue;  // refusing to answer at all is fine too
    EXPECT_NE(res->status, 200);
    EXPECT_EQ(res->body.find("TOP SECRET"), std::string::npos);
  }
  // Hostile paths must not have stopped the server.
  auto res = cli.Get("/");  // and it is still up
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(SiteServer, TestRoutesAnswerAsDocumented) {
  struct Case {
    const char* target;
    int status;
    const char* location;  // "" means no Location header
  };
  // get_param_value decodes the query, so "%2Fwestside%2F%3Fa%3D1" becomes "/westside/?a=1". "%5C"
  // makes a backslash right after the first slash, and "%0D%0A" makes control characters; both are
  // refused. For /slow, "-1" is out of range and "12abc" is refused because from_chars stops
  // before the end.
  const Case cases[] = {
      {"/redirect-away", 302, "/elsewhere.html"},
      {"/redirect?to=/rooms.html", 302, "/rooms.html"},
      {"/redirect?to=%2Fwestside%2F%3Fa%3D1", 302, "/westside/?a=1"},
      {"/redirect", 400, ""},
      {"/redirect?to=", 400, ""},
      {"/redirect?to=rooms.html", 400, ""},
      {"/redirect?to=http://example.invalid/", 400, ""},
      {"/redirect?to=//example.invalid/", 400, ""},
      {"/redirect?to=/%5Cexample.invalid/", 400, ""},
      {"/redirect?to=/x%0D%0ASet-Cookie:%20a=1", 400, ""},
      {"/slow?ms=0", 200, ""},
      {"/slow?ms=10001", 400, ""},
      {"/slow?ms=-1", 400, ""},
      {"/slow?ms=12abc", 400, ""},
  };
  auto cli = site_->client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto res = cli.Get(c.target);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Location"), c.location);
    // The CR LF case must not smuggle a header into the answer.
    EXPECT_FALSE(res->has_header("Set-Cookie"));
  }

  struct Attachment {
    const char* target;
    int status;
    const char* disposition;
  };
  // "..%2F" becomes "../notes.txt", which this route accepts, because only non-printables, quotes
  // and backslashes are refused. It also shows the header carries the name unchanged. A missing
  // name reads as "" and is a 400.
  for (const Attachment& c : {
           Attachment{"/attachment?name=notes.txt", 200, "attachment; filename=\"notes.txt\""},
           Attachment{"/attachment?name=..%2Fnotes.txt", 200,
                      "attachment; filename=\"../notes.txt\""},
           Attachment{"/attachment", 400, ""},
           Attachment{"/attachment?name=a%22b", 400, ""},
           Attachment{"/attachment?name=a%5Cb", 400, ""},
           Attachment{"/attachment?name=a%0D%0AX:%201", 400, ""},
       }) {
    SCOPED_TRACE(c.target);
    auto res = cli.Get(c.target);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Disposition"), c.disposition);
  }

  // /broken-attachment: the headers declare the whole, half of it comes, the connection goes.
  std::string declared;
  std::string disposition;
  std::size_t received = 0;
  auto broken = site_->client().Get(
      "/broken-attachment?name=big.bin",
      [&](const httplib::Response& head) {
        declared = head.get_header_value("Content-Length");
        disposition = head.get_header_value("Content-Disposition");
        return true;
      },
      [&](const char*, size_t length) {
        received += length;
        return true;
      });
  EXPECT_FALSE(broken) << "the answer came whole";
  EXPECT_EQ(declared, "65536");
  EXPECT_EQ(disposition, "attachment; filename=\"big.bin\"");
  EXPECT_EQ(received, 32768u);
  auto badName = cli.Get("/broken-attachment?name=a%22b");
  ASSERT_TRUE(badName);
  EXPECT_EQ(badName->status, 400);

  // The delay is measured from the client's side, so the wait must have happened before the
  // answer.
  const auto start = std::chrono::steady_clock::now();
  auto slow = cli.Get("/slow?ms=300");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  // /stall: the headers come, the body never does.
  auto stalling = site_->client();
  stalling.set_read_timeout(1, 0);
  int status = 0;
  bool bodySeen = false;
  auto stalled = stalling.Get(
      "/stall",
      [&](const httplib::Response& headers) {
        status = headers.status;
        return true;
      },
      [&](const char*, size_t) {
        bodySeen = true;
        return true;
      });
  EXPECT_FALSE(stalled) << "a whole answer came";
  EXPECT_EQ(status, 200);
  EXPECT_FALSE(bodySeen);
}

TEST_F(SiteServer, SignInPagesWantTheirCredentialsAndTheLogSaysWhoSentAny) {
  struct Case {
    const char* what;
    const char* target;
    const char* authorization;  // "" sends none
    int status;
    const char* realm;  // the challenge's, "" when none
  };
  // The second authorization value is the one the route accepts; the third is any other.
  // "/sign-in/page" has no second slash, so the route's pattern does not match, and the file route
  // answers 404.
  const Case cases[] = {
      {"no credentials", "/sign-in/members/page", "", 401, "Basic realm=\"VelvetDen members\""},
      {"the right ones", "/sign-in/members/page", "Basic YW5uOnZlbHZldA==", 200, ""},
      {"wrong ones", "/sign-in/crew/x", "Basic YW5uOmFubg==", 401,
       "Basic realm=\"VelvetDen crew\""},
      {"no realm", "/sign-in/page", "", 404, ""},
  };
  auto cli = site_->client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Headers headers;
    if (*c.authorization != '\0') headers.emplace("Authorization", c.authorization);
    auto res = cli.Get(c.target, headers);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("WWW-Authenticate"), c.realm);
  }
  // Two requests carried an Authorization header, the right one and the wrong one, and each logs
  // one "AUTHORIZED HOST TARGET" line. The Host value the client sent includes the port.
  const auto lines = lines_of(read_text(site_->log()));
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.rfind("AUTHORIZED ", 0) == 0; }),
      2);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "AUTHORIZED 127.0.0.1:" + std::to_string(site_->port()) + " /sign-in/crew/x"),
            lines.end());
}

TEST_F(SiteServer, LogsEveryRequestBeforeAnsweringIt) {
  auto cli = site_->client();
  // The pre-routing handler logs the raw target, query and escapes included, for every request
  // before any route runs. So the 404 and the POST to a plain page are logged too.
  const std::vector<std::string> expected = {
      "GET /",           "GET /westside/?tab=people&x=%20y",
      "HEAD /gameroom/", "GET /redirect-away",
      "GET /nope.html",  "POST /westside/",
  };
  EXPECT_TRUE(cli.Get("/"));
  EXPECT_TRUE(cli.Get("/westside/?tab=people&x=%20y"));
  EXPECT_TRUE(cli.Head("/gameroom/"));
  EXPECT_TRUE(cli.Get("/redirect-away"));
  EXPECT_TRUE(cli.Get("/nope.html"));
  // Each line is in the file by the time the answer arrives.
  EXPECT_EQ(lines_of(read_text(site_->log())).back(), "GET /nope.html");
  EXPECT_TRUE(cli.Post("/westside/", "line=hi", "application/x-www-form-urlencoded"));

  EXPECT_EQ(lines_of(read_text(site_->log())), expected);
  // stdout gets the same lines in the same order as the log file.
  EXPECT_EQ(lines_of(site_->process().out()), expected);
}

TEST_F(SiteServer, ListensOnLoopbackOnlyAndStopsOnSignal) {
  // Every listening socket on our port, from the kernel's tables: "ADDR:PORT" in hex, state 0A.
  const auto listeners = [port = site_->port()] {
    char port_hex[8];
    // The tables print the port as four uppercase hex digits: port 8765 gives ":223D". state "0A"
    // marks a listening socket, and the header line is skipped.
    std::snprintf(port_hex, sizeof port_hex, ":%04X", port);
    std::vector<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      std::istringstream in(read_text(table));
      std::string line;
      std::getline(in, line);  // header
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.ends_with(port_hex)) found.push_back(local);
      }
    }
    return found;
  };
  char loopback[16];
  std::snprintf(loopback, sizeof loopback, "0100007F:%04X", site_->port());
  // Exactly one listening socket: the IPv4 loopback address with this port, and nothing on another
  // address or in the IPv6 table.
  EXPECT_EQ(listeners(), std::vector<std::string>{loopback});

  // A request still waiting must not hold the server up.
  std::thread waiting([cli = site_->client()]() mutable { cli.Get("/slow?ms=10000"); });
  std::this_thread::sleep_for(300ms);
  site_->process().signal(SIGTERM);
  EXPECT_EQ(site_->process().wait_exit(5s), std::optional<int>(0)) << site_->process().err();
  waiting.join();
  // A clean exit removes the port file, and the socket is gone from the kernel's tables.
  EXPECT_FALSE(fs::exists(site_->port_file()));
  EXPECT_TRUE(listeners().empty());
}

TEST(SiteServerStart, StopsOnInterrupt) {
  TempDir work;
  fs::create_directories(work.path() / "root");
  RunningSite site(work.path(), work.path() / "root");
  site.process().signal(SIGINT);
  EXPECT_EQ(site.process().wait_exit(5s), std::optional<int>(0));
  // The server names the signal on stderr, so the SIGINT path, not the SIGTERM one, was taken.
  EXPECT_NE(site.process().err().find("SIGINT"), std::string::npos);
}

// `busy` holds a port for the "cannot listen" case. The server sets only SO_REUSEADDR, so a second
// bind to that port fails instead of sharing it.
TEST(SiteServerStart, RefusesBadSetupsClearly) {
  TempDir work;
  const fs::path root = work.path() / "root";
  fs::create_directories(root);
  write_text(work.path() / "file.txt", "x");
  // The log is appended to: what was there stays.
  write_text(work.path() / "old.log", "GET /from-before\n");
  RunningSite busy(work.path(), root);
  const std::string busy_port = std::to_string(busy.port());

  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Exit code 2 is for bad arguments, found before anything starts. Exit code 1 is for a setup
  // that fails at run time: a log or port file in a missing folder, or a taken port.
  const Case cases[] = {
      {{}, 2, "--root is required"},
      {{"--root"}, 2, "--root needs a value"},
      {{"--root", (work.path() / "none").string()}, 2, "cannot use root"},
      {{"--root", (work.path() / "file.txt").string()}, 2, "is not a folder"},
      {{"--root", root.string(), "--port", "65536"}, 2, "--port wants a number"},
      {{"--root", root.string(), "--port", "80x"}, 2, "--port wants a number"},
      {{"--root", root.string(), "--verbose"}, 2, "unknown argument '--verbose'"},
      {{"--root", root.string(), "--port", "0", "--log", (work.path() / "no" / "x.log").string()},
       1,
       "cannot open log"},
      {{"--root", root.string(), "--port", busy_port}, 1, "cannot listen on 127.0.0.1"},
      {{"--root", root.string(), "--port", "0", "--port-file", (work.path() / "no" / "p").string()},
       1,
       "cannot write port file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Each case has its own folder, so its stdout and stderr files do not mix with the others.
    TempDir out;
    ServerProcess process(out.path(), c.args);
    EXPECT_EQ(process.wait_exit(5s), std::optional<int>(c.code));
    EXPECT_NE(process.err().find(c.message), std::string::npos) << process.err();
  }

  // The busy one is unharmed, and an existing log keeps its lines.
  ServerProcess appender(work.path(), {"--root", root.string(), "--port", "0", "--log",
                                       (work.path() / "old.log").string(), "--port-file",
                                       (work.path() / "port2").string()});
  auto port = appender.wait_port(work.path() / "port2");
  ASSERT_TRUE(port);
  httplib::Client cli("127.0.0.1", *port);
  // "/now" is not a file; the 404 is still logged.
  EXPECT_TRUE(cli.Get("/now"));
  EXPECT_EQ(lines_of(read_text(work.path() / "old.log")),
            (std::vector<std::string>{"GET /from-before", "GET /now"}));
  // The busy server still answers after every refused start.
  EXPECT_TRUE(busy.client().Get("/"));
}

// One page's event stream of a chat room, held open over a plain socket the way a browser
// holds it; everything that arrives is kept as it came (chunk sizes and all).
class EventReader {
 public:
  // Sends a hand-written HTTP/1.1 GET, then a thread appends every received byte to text_.
  // `headers` is put before the closing blank line, so each header in it must end with "\r\n".
  EventReader(int port, const std::string& target, const std::string& headers = "") {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n" +
                                headers + "\r\n";
    // On a failed connect or send, the socket is closed and the constructor throws before the
    // reader thread exists. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test.
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
      if (fd_ >= 0) close(fd_);
      throw std::runtime_error("cannot open " + target);
    }
    // Any recv result of zero or less ends the loop: the server closed the stream, an error
    // occurred, or Close shut the socket down. The result and its data are recorded under the lock
    // with a notify, so waiters see each chunk as it lands.
    thread_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex_);
        if (n <= 0) ended_ = true;
        if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
        if (n <= 0) return;
      }
    });
  }
  ~EventReader() { Close(); }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // Goes away as a closed page does.
  void Close() {
    // shutdown wakes the thread's blocked recv with 0, so the join returns; only then is the fd
    // closed. Setting fd_ to -1 makes a second Close, such as the destructor's, do nothing.
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
    fd_ = -1;
  }
  // Waits until the stream holds `part`.
  bool WaitFor(const std::string& part, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    // Searches everything received so far, so a part split across two recv chunks is still found.
    // Returns false on timeout.
    return changed_.wait_for(lock, limit, [&] { return text_.find(part) != std::string::npos; });
  }
  // Waits until the server has ended the stream.
  bool WaitEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return ended_; });
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  int Count(const std::string& part) {
    const std::string text = Text();
    int count = 0;
    // The search resumes one byte after each hit, so overlapping occurrences are counted too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

 private:
  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  bool ended_ = false;
};

constexpr const char* kForm = "application/x-www-form-urlencoded";

// What a reader gets of a line: the event's data as the pages parse it.
std::string LineData(const std::string& name, const std::string& text) {
  return ",\"name\":\"" + name + "\",\"text\":\"" + text + "\"}\n";
}

TEST_F(SiteServer, APostedLineReachesEveryOpenPageOfItsRoomAndNoOther) {
  const int port = site_->port();
  // Two pages in westside and one in gameroom. Each must see "ready" before anything is posted, so
  // every later line is a live push, not part of a replay.
  EventReader first(port, "/chat/westside/events");
  EventReader second(port, "/chat/westside/events");
  EventReader elsewhere(port, "/chat/gameroom/events");
  for (EventReader* reader : {&first, &second, &elsewhere}) {
    ASSERT_TRUE(reader->WaitFor("event: ready\n")) << reader->Text();
    EXPECT_EQ(reader->Text().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(reader->Text().find("Content-Type: text/event-stream"), std::string::npos);
  }

  auto cli = site_->client();
  // Markup and quotes travel as they were typed; the pages never take them for markup.
  const auto start = std::chrono::steady_clock::now();
  // The decoded text is "<b>hi</b> \"all\"". The event keeps the markup and escapes only the
  // quotes for JSON, as `data` shows.
  auto res =
      cli.Post("/chat/westside/lines", "name=Ann&text=%3Cb%3Ehi%3C%2Fb%3E%20%22all%22", kForm);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 204);
  const std::string data = LineData("Ann", "<b>hi</b> \\\"all\\\"");
  for (EventReader* reader : {&first, &second}) {
    EXPECT_TRUE(reader->WaitFor(data, 1s)) << reader->Text();
    // The 100 ms bound shows the line is pushed at once, not on the next keep-alive tick.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the line came late";
  }
  // The westside room's first line gets id 1, in the event layout "id: N", "event: line", then the
  // data.
  EXPECT_NE(first.Text().find("id: 1\nevent: line\ndata: {\"id\":1,"), std::string::npos)
      << first.Text();

  // The other room hears nothing of it, and its own lines reach it.
  ASSERT_EQ(cli.Post("/chat/gameroom/lines", "name=Bo&text=deal", kForm)->status, 204);
  EXPECT_TRUE(elsewhere.WaitFor(LineData("Bo", "deal"))) << elsewhere.Text();
  EXPECT_EQ(elsewhere.Count("event: line"), 1);
  EXPECT_EQ(first.Count("event: line"), 1);

  // A page opened later gets what was said before it came, then everything new.
  EventReader late(port, "/chat/westside/events");
  // The replayed line, then the blank line ending its event, then "ready": a late page gets the
  // backlog before the ready marker.
  EXPECT_TRUE(late.WaitFor(data + "\nevent: ready\n")) << late.Text();
  // The percent-escapes are the UTF-8 bytes of an accented word, which reach the readers as raw
  // bytes.
  ASSERT_EQ(cli.Post("/chat/westside/lines", "name=Cy&text=%C3%A9t%C3%A9", kForm)->status, 204);
  for (EventReader* reader : {&first, &second, &late})
    EXPECT_TRUE(reader->WaitFor(LineData("Cy", "\xc3\xa9t\xc3\xa9"))) << reader->Text();
}

TEST_F(SiteServer, ARoomKeepsItsLast200Lines) {
  auto cli = site_->client();
  for (int i = 1; i <= 205; ++i) {
    auto res = cli.Post("/chat/lobby/lines", "name=Ann&text=line%20" + std::to_string(i), kForm);
    ASSERT_TRUE(res && res->status == 204) << i;
  }
  struct Case {
    const char* target;
    const char* headers;
    int lines;  // lines the page is sent before "ready"
    int first;  // the first of them
  };
  const Case cases[] = {
      {"/chat/lobby/events", "", 200, 6},
      {"/chat/lobby/events?after=0", "", 200, 6},
      {"/chat/lobby/events?after=203", "", 2, 204},
      {"/chat/lobby/events", "Last-Event-ID: 100\r\n", 105, 101},  // the browser's reconnect
      {"/chat/lobby/events?after=1", "Last-Event-ID: 204\r\n", 1, 205},
      {"/chat/lobby/events?after=205", "", 0, 0},
      {"/chat/lobby/events?after=999", "", 200, 6},  // ahead of a restarted server
      {"/chat/lobby/events?after=x", "", 200, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.headers);
    EventReader reader(site_->port(), c.target, c.headers);
    ASSERT_TRUE(reader.WaitFor("event: ready\ndata: 205\n")) << reader.Text();
    EXPECT_EQ(reader.Count("event: line"), c.lines);
    if (c.lines > 0) {
      const std::string first = "line " + std::to_string(c.first) + "\"";
      EXPECT_NE(reader.Text().find("data: {\"id\":" + std::to_string(c.first) + ","),
                std::string::npos);
      EXPECT_NE(reader.Text().find(first), std::string::npos);
      EXPECT_EQ(reader.Text().find("line " + std::to_string(c.first - 1) + "\""),
                std::string::npos);
    }
  }
}

TEST_F(SiteServer, RefusesBadLinesClearlyAndKeepsNoneOfThem) {
  // 300 'x' is exactly the text limit. The 300 accented characters take 600 bytes and are still
  // accepted, so the limit counts characters, not bytes. One more 'x' gives 301 characters and a
  // 413, and a 33-character name passes the name limit of 32.
  const std::string longest(300, 'x');
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "%C3%A9";  // 300 characters in 600 bytes
  struct Case {
    std::string body;  // posted to Westside as a form
    int status;
    const char* reason;  // part of the answer's text, "" when not checked
  };
  const Case cases[] = {
      {"name=Ann&text=" + longest, 204, ""},
      {"name=%20Ann%20&text=" + accents, 204, ""},
      {"name=Ann&text=", 400, "The line is empty."},
      {"name=Ann&text=%20%20", 400, "The line is empty."},
      {"name=&text=hi", 400, "The name is empty."},
      {"text=hi", 400, "one name and one text"},
      {"name=A&name=B&text=hi", 400, "one name and one text"},
      {"name=Ann&text=a%0Ab", 400, "not one line of text"},
      {"name=Ann&text=a%0Db", 400, "not one line of text"},
      {"name=Ann&text=a%00b", 400, "not one line of text"},
      {"name=Ann&text=%FF%FE", 400, "not one line of text"},
      {"name=Ann&text=%C0%AF", 400, "not one line of text"},     // an overlong "/"
      {"name=Ann&text=%ED%A0%80", 400, "not one line of text"},  // half a surrogate pair
      {"name=Ann&text=%C3", 400, "not one line of text"},
      {"name=A%1Bnn&text=hi", 400, "not one line of text"},
      {"name=Ann&text=x" + longest, 413, "longer than 300"},
      {"name=" + std::string(33, 'n') + "&text=hi", 413, "longer than 32"},
      {"name=Ann&text=" + std::string(5000, 'x'), 413, ""},
  };
  auto cli = site_->client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60));
    auto res = cli.Post("/chat/westside/lines", c.body, kForm);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    // An empty reason always matches, so only the cases with a reason check the text.
    EXPECT_NE(res->body.find(c.reason), std::string::npos) << res->body;
  }

  // A good line in the wrong shape or to no room.
  struct Request {
    const char* target;
    const char* type;
    int status;
  };
  // A form is the only accepted shape. A room is known only by a folder of the site with an
  // index.html, matched exactly as named. "..%2Foutside" decodes to a path out of the root, and
  // outside-dir has no page, so both are 404.
  for (const Request& r : {
           Request{"/chat/westside/lines", "text/plain", 415},
           Request{"/chat/westside/lines", "application/json", 415},
           Request{"/chat/nowhere/lines", kForm, 404},
           Request{"/chat/..%2Foutside/lines", kForm, 404},
           Request{"/chat/outside-dir/lines", kForm, 404},  // a folder without a page
           Request{"/chat/Westside/lines", kForm, 404},
       }) {
    SCOPED_TRACE(std::string(r.target) + " " + r.type);
    auto res = cli.Post(r.target, "name=Ann&text=hi", r.type);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, r.status);
    if (r.status == 415) {
      EXPECT_NE(res->body.find("as a form"), std::string::npos) << res->body;
    }
  }
  for (const char* target : {"/chat/nowhere/events", "/chat/outside-dir/events"}) {
    auto res = cli.Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << target;
  }

  // Only the two good lines were kept.
  EventReader reader(site_->port(), "/chat/westside/events");
  // "ready" carries the last id, 2, so the refused posts used no ids.
  ASSERT_TRUE(reader.WaitFor("event: ready\ndata: 2\n")) << reader.Text();
  EXPECT_EQ(reader.Count("event: line"), 2);
}

TEST_F(SiteServer, PagesThatGoAwayAreDroppedAndTheReadersAreBounded) {
  const int port = site_->port();
  // 32 matches the default limit on open event streams across all rooms.
  constexpr int kReaders = 32;
  std::vector<std::unique_ptr<EventReader>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<EventReader>(port, "/chat/westside/events"));
    ASSERT_TRUE(readers.back()->WaitFor("event: ready\n")) << i << readers.back()->Text();
  }
  // One more is refused, and told so; the server answers everything else as before.
  EventReader refused(port, "/chat/westside/events");
  // The 33rd stream gets a 503 answer with a reason, and the server ends it instead of holding it
  // open.
  EXPECT_TRUE(refused.WaitEnd(5s));
  EXPECT_EQ(refused.Text().rfind("HTTP/1.1 503", 0), 0u) << refused.Text();
  EXPECT_NE(refused.Text().find("Too many open pages"), std::string::npos);
  auto cli = site_->client();
  auto page = cli.Get("/westside/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  // Pages closed while the room is quiet free their places long before a keep-alive is due.
  readers[0]->Close();
  readers[1]->Close();
  std::unique_ptr<EventReader> again;
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!again && std::chrono::steady_clock::now() < deadline) {
    auto reader = std::make_unique<EventReader>(port, "/chat/westside/events");
    if (reader->WaitFor("event: ready\n", 1s)) again = std::move(reader);
  }
  ASSERT_TRUE(again) << "a closed page still holds its place";
  ASSERT_EQ(cli.Post("/chat/westside/lines", "name=Ann&text=still%20here", kForm)->status, 204);
  EXPECT_TRUE(again->WaitFor(LineData("Ann", "still here")));
  // The oldest streams still open keep getting lines after others left.
  EXPECT_TRUE(readers.back()->WaitFor(LineData("Ann", "still here")));

  // Open streams do not hold up a stop.
  site_->process().signal(SIGTERM);
  EXPECT_EQ(site_->process().wait_exit(5s), std::optional<int>(0)) << site_->process().err();
  // The server ends the open stream on its way out, as seen from the page.
  EXPECT_TRUE(again->WaitEnd(1s));
}

// The demo pages as they are shipped in the build tree: all there, all linked correctly, and
// nothing pulled in from outside.
TEST_F(SiteServer, SharedFilesAreToldToTheRoomAndServedAsAttachments) {
  EventReader reader(site_->port(), "/chat/westside/events");
  ASSERT_TRUE(reader.WaitFor("event: ready\n")) << reader.Text();
  auto cli = site_->client();
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x01');
  // The name decodes to "../My photo.png". The folder part is dropped and the space becomes "_",
  // giving "My_photo.png". As the room's first file it gets id 1, and its 8 + 100 bytes give the
  // event's size of 108.
  auto shared = cli.Post("/chat/westside/files?name=..%2FMy%20photo.png&from=Ann", png,
                         "application/octet-stream");
  ASSERT_TRUE(shared) << httplib::to_string(shared.error());
  EXPECT_EQ(shared->status, 201);
  const std::string url = "/chat/westside/files/1/My_photo.png";
  EXPECT_EQ(shared->get_header_value("Location"), url);
  ASSERT_TRUE(reader.WaitFor("\"text\":\"shared My_photo.png\",\"file\":{\"url\":\"" + url +
                             "\",\"name\":\"My_photo.png\",\"size\":108,\"picture\":true}}"))
      << reader.Text();

  // What the site serves is the file itself, to be saved, under its safe name; a picture with its
  // type, anything else (a page, a drawing with scripts) as bytes, never sniffed.
  struct Case {
    const char* name;  // as given, query-encoded
    std::string body;
    const char* type;  // claimed by the uploader
    const char* served;
    const char* savedAs;
  };
  // A picture is told by its first bytes alone: fake.png, with non-PNG content under an image/png
  // claim, is served as octet-stream, and so is drawing.svg. In the saved names, each character
  // not kept becomes "_": a quote, semicolon, CR and LF make "a_b___c.txt", and the two bytes of
  // each accented letter make "__t__.txt". Leading dots go, so "..." becomes "file".
  const Case cases[] = {
      {"My%20photo.png", png, "image/png", "image/png", "My_photo.png"},
      {"shot.jpg", "\xff\xd8\xff\xe0 jpeg", "image/jpeg", "image/jpeg", "shot.jpg"},
      {"anim.gif", "GIF89a...", "image/gif", "image/gif", "anim.gif"},
      {"pic.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp", "image/webp",
       "pic.webp"},
      {"page.html", "<script>alert(1)</script>", "text/html", "application/octet-stream",
       "page.html"},
      {"fake.png", "<svg onload=alert(1)/>", "image/png", "application/octet-stream", "fake.png"},
      {"drawing.svg", "<svg/>", "image/svg+xml", "application/octet-stream", "drawing.svg"},
      {".htaccess", "x", "text/plain", "application/octet-stream", "htaccess"},
      {"a%22b%3B%0D%0Ac.txt", "x", "text/plain", "application/octet-stream", "a_b___c.txt"},
      {"C%3A%5Cx%5Cevil.exe", "x", "", "application/octet-stream", "evil.exe"},
      {"%C3%A9t%C3%A9.txt", "x", "text/plain", "application/octet-stream", "__t__.txt"},
      {"...", "x", "", "application/octet-stream", "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res =
        cli.Post(std::string("/chat/westside/files?from=Ann&name=") + c.name, c.body, c.type);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    ASSERT_EQ(res->status, 201) << res->body;
    const std::string location = res->get_header_value("Location");
    // Only the end is checked, because the id in front grows with each share.
    EXPECT_TRUE(location.ends_with(std::string("/") + c.savedAs)) << location;
    auto got = cli.Get(location);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, c.body);
    EXPECT_EQ(got->get_header_value("Content-Type"), c.served);
    EXPECT_EQ(got->get_header_value("Content-Disposition"),
              std::string("attachment; filename=\"") + c.savedAs + "\"");
    EXPECT_EQ(got->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  // 100 'n' plus ".txt" is 104 characters. The Location ends with the last 80 of them, substr(24),
  // so a long name keeps its end, extension included.
  const std::string longName = std::string(100, 'n') + ".txt";
  auto named = cli.Post("/chat/westside/files?from=Ann&name=" + longName, "x", "text/plain");
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->get_header_value("Location").ends_with("/" + longName.substr(24)))
      << named->get_header_value("Location");
}

TEST_F(SiteServer, SharedFilesAreBoundedAndBadSharesRefused) {
  auto cli = site_->client();
  // 2 MiB is exactly the file limit, and one more byte gives 413. An empty body, a missing or
  // empty name, or a missing or multi-line sender is a 400.
  const std::string most(2 * 1024 * 1024, 'x');
  struct Case {
    const char* what;
    std::string target;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"the largest file", "/chat/westside/files?from=Ann&name=big.bin", most, 201},
      {"a byte too many", "/chat/westside/files?from=Ann&name=big.bin", most + "x", 413},
      {"an empty file", "/chat/westside/files?from=Ann&name=empty.txt", "", 400},
      {"no name", "/chat/westside/files?from=Ann", "x", 400},
      {"an empty name", "/chat/westside/files?from=Ann&name=", "x", 400},
      {"no sender", "/chat/westside/files?name=a.txt", "x", 400},
      {"a sender of two lines", "/chat/westside/files?from=A%0Ann&name=a.txt", "x", 400},
      {"no such room", "/chat/nowhere/files?from=Ann&name=a.txt", "x", 404},
      {"a line's route takes no file", "/chat/westside/lines", std::string(5000, 'x'), 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = cli.Post(c.target, c.body, "application/octet-stream");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << res->body;
  }
  // big.bin was the room's first share, so it has id 1.
  auto big = cli.Get("/chat/westside/files/1/big.bin");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 200);
  EXPECT_EQ(big->body.size(), most.size());

  // A room keeps its last eight files: the ninth shared drops the oldest.
  for (int i = 2; i <= 9; ++i) {
    auto res = cli.Post("/chat/westside/files?from=Ann&name=f" + std::to_string(i) + ".txt",
                        "file " + std::to_string(i), "text/plain");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201);
  }
  for (const std::string& target :
       {std::string("/chat/westside/files/1/big.bin"), std::string("/chat/westside/files/10"),
        std::string("/chat/westside/files/x"), std::string("/chat/gameroom/files/2"),
        std::string("/chat/nowhere/files/2")}) {
    auto res = cli.Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << target;
  }
  auto kept = cli.Get("/chat/westside/files/2");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, 200);
  EXPECT_EQ(kept->body, "file 2");
}

// Serves the shipped www folder. Each listed page must carry its marker text and link /style.css.
// Every href or src must be a path on this site or a fragment, and every such path must answer
// 200.
TEST(DemoSite, PagesAreCompleteAndSelfContained) {
  TempDir work;
  RunningSite site(work.path(), VELVETDEN_SITE_WWW);
  auto cli = site.client();

  struct Page {
    const char* target;
    const char* text;
  };
  const Page pages[] = {
      {"/", "Welcome to VelvetDen"},
      {"/rooms.html", "/gameroom/"},
      {"/gameroom/", "<input"},
      {"/westside/", "<input"},
      {"/westside/", "type=\"file\""},  // sharing a file
      {"/elsewhere.html", "Elsewhere"},
      {"/script-away.html", "location.href = \"/elsewhere.html\""},
  };
  // Only double-quoted attribute values are captured.
  const std::regex reference(R"re((?:href|src)\s*=\s*"([^"]*)")re");
  std::set<std::string> linked;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.target);
    auto res = cli.Get(page.target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_NE(res->body.find(page.text), std::string::npos);
    EXPECT_NE(res->body.find("/style.css"), std::string::npos);
    for (std::sregex_iterator it(res->body.begin(), res->body.end(), reference), end; it != end;
         ++it) {
      const std::string ref = (*it)[1];
      // A reference starting with "//" names another host, so it does not count as local.
      const bool local = ref.starts_with("/") && !ref.starts_with("//");
      EXPECT_TRUE(local || ref.starts_with("#")) << "not a local reference: " << ref;
      if (local) linked.insert(ref);
    }
  }
  EXPECT_TRUE(linked.count("/gameroom/") && linked.count("/westside/") &&
              linked.count("/rooms.html"));
  for (const auto& ref : linked) {
    SCOPED_TRACE(ref);
    auto res = cli.Get(ref);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  auto css = cli.Get("/style.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(css->get_header_value("Content-Type").rfind("text/css", 0), 0u);
  // The stylesheet must pull nothing in through url(.
  EXPECT_EQ(css->body.find("url("), std::string::npos);  // no outside fonts or images
}

}  // namespace
