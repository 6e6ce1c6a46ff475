// The real program's command line, run without a display: --help and --version answer and end
// without one, anything else is refused with one line, and without a display the program says
// which one it lacks.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with the arguments, its environment this one's without DISPLAY and
// WAYLAND_DISPLAY, plus DISPLAY when one is given.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& display) {
  std::vector<std::string> argv{VELVETDEN_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<gchar*> argvPointers;
  for (std::string& arg : argv) argvPointers.push_back(arg.data());
  argvPointers.push_back(nullptr);

  gchar** environment = g_get_environ();
  environment = g_environ_unsetenv(environment, "DISPLAY");
  environment = g_environ_unsetenv(environment, "WAYLAND_DISPLAY");
  if (!display.empty())
    environment = g_environ_setenv(environment, "DISPLAY", display.c_str(), TRUE);

  Outcome outcome;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint wait = 0;
  GError* error = nullptr;
  if (g_spawn_sync(nullptr, argvPointers.data(), environment, G_SPAWN_DEFAULT, nullptr, nullptr,
                   &out, &err, &wait, &error)) {
    outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    outcome.out = out != nullptr ? out : "";
    outcome.err = err != nullptr ? err : "";
  } else {
    outcome.err = error->message;
    g_error_free(error);
  }
  g_free(out);
  g_free(err);
  g_strfreev(environment);
  return outcome;
}

bool OneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

const std::string kVersion =
    std::string("velvetden ") + VELVETDEN_VERSION + "\nchat site " + VELVETDEN_SITE_BASE + "\n";

struct Case {
  std::vector<std::string> args;
  std::string display;  // "": none
  int status;
  std::string out;    // standard output starts with this
  std::string error;  // standard error is this one line, or empty when ""
};

TEST(CommandLine, AnswersRefusesOrNamesTheMissingDisplay) {
  const std::string help = "Usage: velvetden [--help | --version]\n";
  // A display that is never there: --help and --version do not touch it.
  const std::string absent = ":4321";
  const Case cases[] = {
      {{"--help"}, "", 0, help, ""},
      {{"-h"}, "", 0, help, ""},
      {{"--help"}, absent, 0, help, ""},
      {{"--version"}, "", 0, kVersion, ""},
      {{"--version"}, absent, 0, kVersion, ""},
      {{"--version", "--help"}, "", 0, help, ""},
      {{"--help", "--version"}, "", 0, help, ""},
      {{"--bogus"}, "", 2, "", "unknown option '--bogus'"},
      {{"-x"}, "", 2, "", "unknown option '-x'"},
      {{"--help", "--bogus"}, "", 2, "", "unknown option '--bogus'"},
      {{"--version=2"}, "", 2, "", "unknown option '--version=2'"},
      {{"westside"}, "", 2, "", "unexpected argument 'westside'"},
      {{"--display", ":0"}, "", 2, "", "unknown option '--display'"},
      {{}, "", 1, "", "X display"},
      {{}, absent, 1, "", "X display"},
  };
  for (const Case& c : cases) {
    std::string shown = "velvetden";
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE(shown + (c.display.empty() ? " (no DISPLAY)" : " (DISPLAY=" + c.display + ")"));
    Outcome outcome = RunProgram(c.args, c.display);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(outcome.out, "");
    }
    if (c.error.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_TRUE(OneLine(outcome.err)) << outcome.err;
      EXPECT_TRUE(Has(outcome.err, "velvetden: ")) << outcome.err;
      EXPECT_TRUE(Has(outcome.err, c.error)) << outcome.err;
    }
  }
}

TEST(CommandLine, TheHelpListsEveryOption) {
  Outcome outcome = RunProgram({"--help"}, "");
  for (const char* option : {"-h, --help", "--version", "DISPLAY"}) {
    EXPECT_TRUE(Has(outcome.out, option)) << option << " in:\n" << outcome.out;
  }
}

}  // namespace
