// The side panel: contacts, the fan-site chooser, the radio and settings buttons, hover colours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/config.h"
#include "rooms/rooms.h"
#include "program.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::Program;

namespace {

// A program with a default browser, its chat uncovered so the side panel can be reached.
void StartWithBrowser(Program& program) {
  program.face.defaultBrowser = std::vector<std::string>{"/usr/bin/web browser", "--new-window", "%u"};
  ASSERT_TRUE(program.Start());
  program.user.ChooseFromPopup(program.Main(), "box", "VelvetDen");
}

TEST(SidePanel, EachContactOpensItsMailAddressInTheWebBrowser) {
  struct Case {
    const char* label;
    const char* address;
  };
  namespace c = velvetden::contacts;
  for (const Case& cs : std::vector<Case>{{"Label4", c::kSenior1},
                                          {"Label5", c::kSenior2},
                                          {"Label7", c::kAdmin1},
                                          {"Label8", c::kAdmin2},
                                          {"Label9", c::kAdmin3},
                                          {"Label10", c::kAdmin4}}) {
    Program program;
    StartWithBrowser(program);
    program.user.Click(program.Main(), cs.label);
    EXPECT_THAT(program.face.started, ElementsAre(std::string("/usr/bin/web browser|") + cs.address));
  }
}

TEST(SidePanel, HeadingsOpenNothing) {
  Program program;
  StartWithBrowser(program);
  program.user.Click(program.Main(), "Label3");
  program.user.Click(program.Main(), "Label6");
  EXPECT_THAT(program.face.started, IsEmpty());
}

TEST(SidePanel, GoNowOpensThePickedFanSiteOnly) {
  for (const velvetden::FanSite& site : velvetden::kFanSites) {
    Program program;
    StartWithBrowser(program);
    program.user.Select(program.Main(), "Combo1", site.entry);
    EXPECT_THAT(program.face.started, IsEmpty()) << "picking alone opens nothing";
    program.user.Click(program.Main(), "Label2");
    EXPECT_THAT(program.face.started, ElementsAre(std::string("/usr/bin/web browser|") + site.page));
  }
  Program none;
  StartWithBrowser(none);
  none.user.Click(none.Main(), "Label2");
  EXPECT_THAT(none.face.started, IsEmpty());
}

TEST(SidePanel, RadioOpensTheStationsPage) {
  Program program;
  StartWithBrowser(program);
  program.user.Click(program.Main(), "Command3");
  EXPECT_THAT(program.face.started,
              ElementsAre(std::string("/usr/bin/web browser|") + velvetden::kRadioPage));
}

TEST(SidePanel, InternetPropertiesStartsTheSettingsEachTime) {
  Program program;
  StartWithBrowser(program);
  program.user.Click(program.Main(), "Command2");
  program.user.Click(program.Main(), "Command2");
  EXPECT_EQ(program.face.internetSettingsOpened, 2);
  EXPECT_THAT(program.face.MessageBoxes(), IsEmpty());
}

TEST(SidePanel, WithoutSettingsProgramTheClientSaysSoAndGoesOn) {
  Program program;
  StartWithBrowser(program);
  program.face.internetSettingsWork = false;
  program.user.Click(program.Main(), "Command2");
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(program.face.MessageBoxes()[0].text,
            "The Internet Settings Of This Desktop Could Not Be Opened.");
  EXPECT_FALSE(program.face.EndCalled());
  EXPECT_TRUE(program.Advance(1000));
}

TEST(SidePanel, HoverHandlersWriteTheirColoursInOrder) {
  struct Case {
    const char* control;
    std::vector<std::string> writes;
  };
  const std::vector<Case> cases = {
      {"Label4", {"Label4 65535"}},
      {"Label5", {"Label5 65535"}},
      {"Label7", {"Label7 255"}},
      {"Label8", {"Label8 255"}},
      {"Label9", {"Label9 255"}},
      {"Label10", {"Label10 255"}},
      {"Label2", {"Label2 255"}},
      {"Frame4", {"Label2 33535"}},
      {"Frame6",
       {"Label2 33535", "Label4 255", "Label5 255", "Label7 65535", "Label8 65535",
        "Label9 65535", "Label10 65535"}},
      {"Frame2",
       {"Label4 255", "Label5 255", "Label7 65535", "Label8 65535", "Label9 65535",
        "Label10 65535"}},
      {"Label3", {}},
      {"Frame5", {}},
  };
  for (const Case& c : cases) {
    Program program;
    StartWithBrowser(program);
    program.face.ClearJournal();
    program.user.MouseMove(program.Main(), c.control);
    std::vector<std::string> writes;
    for (const std::string& line : program.Journal({"color browser#1."})) {
      writes.push_back(line.substr(std::string("color browser#1.").size()));
    }
    EXPECT_EQ(writes, c.writes) << c.control;
  }
}

TEST(SidePanel, ANameStaysLitUntilThePointerCrossesItsFrame) {
  Program program;
  StartWithBrowser(program);
  velvetden::Browser& w = program.Main();
  EXPECT_EQ(w.Label2->ForeColor(), 33023u);  // its colour at creation
  program.user.MouseMove(w, "Label4");
  program.user.MouseMove(w, "Label5");  // straight onto the touching name
  EXPECT_EQ(w.Label4->ForeColor(), 65535u);
  EXPECT_EQ(w.Label5->ForeColor(), 65535u);
  program.user.MouseMove(w, "Frame6");
  EXPECT_EQ(w.Label4->ForeColor(), 255u);
  EXPECT_EQ(w.Label5->ForeColor(), 255u);
  program.user.MouseMove(w, "Label2");
  program.user.MouseMove(w, "Frame2");
  EXPECT_EQ(w.Label2->ForeColor(), 255u) << "the side panel leaves Go Now! alone";
  program.user.MouseMove(w, "Frame4");
  EXPECT_EQ(w.Label2->ForeColor(), 33535u);
}

}  // namespace
