// A stand-in copy of the program for the registry tests: publishes a title, answers requests.
//
//   velvetden_copy_helper FOLDER TITLE [--single] [--gate]
//
// With --gate it prints "waiting" and starts when a line arrives on stdin, so that several
// copies can be let go at the same moment. Prints one line per event on stdout: "prev 0|1", then
// with --single and another copy running "found <app> <main>" (and ends, as the single-instance
// rule does) or "notfound"; then "ready <app> <main>", "restore", "present <timestamp>". Ends when
// stdin closes, or after 20 s.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "linux/running_copies/registry.h"

namespace {

// The class of the application window the program publishes.
constexpr const char* kAppWindowClass = "ThunderRT6Main";

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

gboolean OnStdin(gint fd, GIOCondition /*condition*/, gpointer loop) {
  char buffer[64];
  if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

gboolean OnLifetimeOver(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER TITLE [--single] [--gate]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[2];
  bool single = false;
  bool gate = false;
  for (int i = 3; i < argc; ++i) {
    single = single || std::strcmp(argv[i], "--single") == 0;
    gate = gate || std::strcmp(argv[i], "--gate") == 0;
  }

  linux_platform::CopyRegistry registry(argv[1]);
  registry.onRestore = [] { Say("restore"); };
  registry.onPresent = [](std::uint32_t timestamp) { Say("present " + std::to_string(timestamp)); };

  if (gate) {
    Say("waiting");
    char byte = 0;
    while (read(0, &byte, 1) == 1 && byte != '\n') {
    }
  }
  const bool prev = registry.Start(kAppWindowClass, title);
  Say(std::string("prev ") + (prev ? "1" : "0"));
  if (single && prev) {
    registry.SetTitle("unwanted instance");
    const std::int32_t found = registry.FindWindow(kAppWindowClass, title);
    if (found != 0) {
      const std::int32_t running = registry.MainWindowOf(found);
      registry.Restore(running);
      registry.Present(running, 42);
      Say("found " + std::to_string(found) + " " + std::to_string(running));
      return 0;
    }
    Say("notfound");
  }
  Say("ready " + std::to_string(registry.AppWindow()) + " " +
      std::to_string(registry.MainWindow()));

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnStdin, loop);
  g_timeout_add(20000, OnLifetimeOver, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  Say("bye");
  return 0;
}
