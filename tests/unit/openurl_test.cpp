// The launcher: which program the default browser's command text names, and what OpenURL starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modules/OpenURLBas.h"
#include "program.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::Program;

namespace {

using Argv = std::vector<std::string>;

// A leading quote makes the path run up to the next quote. Otherwise the path is the text before
// the first space, so unquoted "C:\Program Files\view.exe" gives "C:\Program". A quote inside an
// unquoted path stays part of it. Empty text, an unclosed quote, an empty quoted path and a
// leading space all give no path.
TEST(CutExecutablePath, TakesTheQuotedPathOrTheTextBeforeTheFirstSpace) {
  struct Case {
    std::string commandText;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      // quoted: the path ends at the quote that closes the opening one
      {R"("C:\Apps\view.exe" -url "%1")", R"(C:\Apps\view.exe)"},
      {R"("C:\Apps\Viewer\view.exe" -nohome)", R"(C:\Apps\Viewer\view.exe)"},
      {R"("/opt/My Browser/browse" --new-window "%u")", "/opt/My Browser/browse"},
      {R"("/usr/bin/firefox")", "/usr/bin/firefox"},
      // unquoted: everything before the first space, even inside a path with spaces
      {R"(C:\Apps\view.exe %1)", R"(C:\Apps\view.exe)"},
      {R"(C:\Program Files\view.exe -nohome)", R"(C:\Program)"},
      {"firefox-esr %u", "firefox-esr"},
      {"/usr/bin/firefox", "/usr/bin/firefox"},
      {R"(/opt/odd"name/browse --x)", R"(/opt/odd"name/browse)"},
      // nothing to start
      {"", std::nullopt},
      {R"("C:\Apps\view.exe -url %1)", std::nullopt},
      {R"("" -url %1)", std::nullopt},
      {" firefox", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modules::CutExecutablePath(c.commandText), c.path) << c.commandText;
  }
}

// Runs OpenURL as a handler does.
void Open(Program& program, std::string url) {
  program.runtime.Dispatch([&] { modules::OpenURL(url); });
}

// The face records each start as the executable path and the URL joined by "|". The URL passes
// through unchanged, spaces, quotes and ampersands included. The browser's own arguments such as
// "-url" and "%1" do not appear. An empty program name or a path with a quote can have no command
// text, so the key reads as missing and nothing starts.
TEST(OpenURL, StartsTheDefaultBrowserWithTheAddressAsItStands) {
  struct Case {
    std::optional<Argv> browser;  // the desktop's default web browser
    std::string url;
    std::string started;  // "" when nothing is started
  };
  const std::vector<Case> cases = {
      {Argv{R"(C:\Apps\view.exe)", "-url", "%1"}, "http://example.org/chat",
       R"(C:\Apps\view.exe|http://example.org/chat)"},
      {Argv{"firefox-esr", "%u"}, "http://example.org/a page with spaces",
       "firefox-esr|http://example.org/a page with spaces"},
      {Argv{"/opt/My Browser/browse", "%u"}, "mailto:admin@example.org",
       "/opt/My Browser/browse|mailto:admin@example.org"},
      {Argv{"/usr/bin/firefox"}, R"(http://example.org/"quoted"?a=1&b=2)",
       R"(/usr/bin/firefox|http://example.org/"quoted"?a=1&b=2)"},
      // no command text can name these programs: the key reads as missing
      {Argv{""}, "http://example.org/", ""},
      {Argv{R"(/opt/un"closed)", "-url", "%1"}, "http://example.org/", ""},
  };
  for (const Case& c : cases) {
    Program program;
    // The browser is set on the face before the call, so the registry key OpenURL reads already
    // reflects it.
    program.face.defaultBrowser = c.browser;
    Open(program, c.url);
    if (c.started.empty()) {
      EXPECT_THAT(program.face.started, IsEmpty()) << testing::PrintToString(c.browser);
    } else {
      EXPECT_THAT(program.face.started, ElementsAre(c.started))
          << testing::PrintToString(c.browser);
    }
    // In no case does opening a URL end the program, whether or not a browser was started.
    EXPECT_FALSE(program.face.EndCalled());
  }
}

// A fresh Program has no default browser, so the key is absent. OpenURL starts nothing and the
// program goes on.
TEST(OpenURL, WithoutTheKeyNothingIsStarted) {
  Program program;
  Open(program, "http://example.org/");
  EXPECT_THAT(program.face.started, IsEmpty());
  EXPECT_FALSE(program.face.EndCalled());
}

// missingPrograms makes starting /opt/gone/view fail. The failure leaves no start record, shows no
// message box and does not end the program.
TEST(OpenURL, AProgramThatCannotBeStartedIsIgnored) {
  Program program;
  program.face.defaultBrowser = Argv{"/opt/gone/view", "-nohome"};
  program.face.missingPrograms = {"/opt/gone/view"};
  Open(program, "http://example.org/");
  EXPECT_THAT(program.face.started, IsEmpty());
  EXPECT_TRUE(program.face.MessageBoxes().empty());
  EXPECT_FALSE(program.face.EndCalled());
}

// The browser is changed between three calls, and each start matches the browser set just before
// its call. The third call, made with the browser cleared, starts nothing. No earlier reading of
// the key is reused.
TEST(OpenURL, ReadsTheRegistryOnEveryCall) {
  Program program;
  program.face.defaultBrowser = Argv{"firefox-esr", "%u"};
  Open(program, "http://example.org/1");
  program.face.defaultBrowser = Argv{"/opt/Other Browser/run", "%u"};
  Open(program, "http://example.org/2");
  program.face.defaultBrowser.reset();
  Open(program, "http://example.org/3");
  EXPECT_THAT(program.face.started, ElementsAre("firefox-esr|http://example.org/1",
                                                "/opt/Other Browser/run|http://example.org/2"));
}

}  // namespace
