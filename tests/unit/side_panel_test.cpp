// The side panel: contacts, the fan-site chooser, the radio and settings buttons, hover colours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/config.h"
#include "program.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::Program;

namespace {

// A program with a default browser, its chat uncovered so the side panel can be reached.
void StartWithBrowser(Program& program) {
  program.face.defaultBrowser =
      std::vector<std::string>{"/usr/bin/web browser", "--new-window", "%u"};
  ASSERT_TRUE(program.Start());
  // ASSERT_TRUE in a void helper only returns from this helper. A caller whose start failed keeps
  // running, and its own expectations then fail as well.
  program.user.ChooseFromPopup(program.Main(), "box", "VelvetDen");
}

TEST(SidePanel, EachContactOpensItsMailAddressInTheWebBrowser) {
  struct Case {
    const char* label;
    const char* address;
  };
  namespace c = velvetden::contacts;
  // Each case builds a fresh Program, so face.started holds only this one click's launch.
  // ElementsAre then demands exactly one entry: the browser path, a bar, and the contact's
  // address.
  for (const Case& cs : std::vector<Case>{{"Label4", c::kSenior1},
                                          {"Label5", c::kSenior2},
                                          {"Label7", c::kAdmin1},
                                          {"Label8", c::kAdmin2},
                                          {"Label9", c::kAdmin3},
                                          {"Label10", c::kAdmin4}}) {
    Program program;
    StartWithBrowser(program);
    // The recorded launch keeps the browser path whole, space included, ahead of the bar. The
    // arguments "--new-window" and "%u" from the helper do not appear in the expected entry.
    program.user.Click(program.Main(), cs.label);
    EXPECT_THAT(program.face.started,
                ElementsAre(std::string("/usr/bin/web browser|") + cs.address));
  }
}

// Label3 and Label6 sit beside the clickable names but start no launch. face.started must stay
// empty after clicking both.
TEST(SidePanel, HeadingsOpenNothing) {
  Program program;
  StartWithBrowser(program);
  program.user.Click(program.Main(), "Label3");
  program.user.Click(program.Main(), "Label6");
  EXPECT_THAT(program.face.started, IsEmpty());
}

TEST(SidePanel, GoNowOpensThePickedFanSiteOnly) {
  // Every entry of kFanSites is tried in its own Program, so a launch left over from one site
  // cannot satisfy the next.
  for (const velvetden::FanSite& site : velvetden::kFanSites) {
    Program program;
    StartWithBrowser(program);
    program.user.Select(program.Main(), "Combo1", site.entry);
    EXPECT_THAT(program.face.started, IsEmpty()) << "picking alone opens nothing";
    // Label2 launches the page of whatever Combo1 currently holds. Selecting the entry only
    // records the choice.
    program.user.Click(program.Main(), "Label2");
    EXPECT_THAT(program.face.started,
                ElementsAre(std::string("/usr/bin/web browser|") + site.page));
  }
  // With nothing selected in Combo1, clicking Label2 must launch nothing.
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
  // The second click must open the settings again. Nothing after the first opening suppresses it,
  // so the count reaches 2, and no message box appears on success.
  program.user.Click(program.Main(), "Command2");
  program.user.Click(program.Main(), "Command2");
  EXPECT_EQ(program.face.internetSettingsOpened, 2);
  EXPECT_THAT(program.face.MessageBoxes(), IsEmpty());
}

TEST(SidePanel, WithoutSettingsProgramTheClientSaysSoAndGoesOn) {
  Program program;
  StartWithBrowser(program);
  // The failure is switched on after Start, so only the button's attempt fails, not anything
  // during start-up.
  program.face.internetSettingsWork = false;
  program.user.Click(program.Main(), "Command2");
  ASSERT_EQ(program.face.MessageBoxes().size(), 1u);
  EXPECT_EQ(program.face.MessageBoxes()[0].text,
            "The Internet Settings Of This Desktop Could Not Be Opened.");
  // EndCalled staying false and Advance(1000) returning true show that the client keeps running
  // after the box is dismissed.
  EXPECT_FALSE(program.face.EndCalled());
  EXPECT_TRUE(program.Advance(1000));
}

// A colour write as the journal records it: the control and the colour's value.
std::string Write(const char* control, runtime::Color color) {
  // For example, Write("Label4", kYellow) gives "Label4 " followed by the colour's number. This
  // matches a journal line once its "color browser#1." prefix is cut off below.
  return std::string(control) + " " + std::to_string(color);
}

TEST(SidePanel, HoverHandlersWriteTheirColoursInOrder) {
  namespace c = runtime::colors;
  struct Case {
    const char* control;
    std::vector<std::string> writes;
  };
  // Seniors light up yellow and admins red under the pointer; the frames put the names back and
  // "Go Now!" to tangerine.
  const std::vector<std::string> namesBack = {
      Write("Label4", c::kRed),    Write("Label5", c::kRed),    Write("Label7", c::kYellow),
      Write("Label8", c::kYellow), Write("Label9", c::kYellow), Write("Label10", c::kYellow)};
  // The handler that runs when the pointer enters Frame6 first writes Label2's tangerine and then
  // puts all six names back. So its expected list is that single write followed by namesBack.
  std::vector<std::string> goNowAndNamesBack = {Write("Label2", c::kTangerine)};
  goNowAndNamesBack.insert(goNowAndNamesBack.end(), namesBack.begin(), namesBack.end());
  const std::vector<Case> cases = {
      {"Label4", {Write("Label4", c::kYellow)}},
      {"Label5", {Write("Label5", c::kYellow)}},
      {"Label7", {Write("Label7", c::kRed)}},
      {"Label8", {Write("Label8", c::kRed)}},
      {"Label9", {Write("Label9", c::kRed)}},
      {"Label10", {Write("Label10", c::kRed)}},
      {"Label2", {Write("Label2", c::kRed)}},
      {"Frame4", {Write("Label2", c::kTangerine)}},
      {"Frame6", goNowAndNamesBack},
      {"Frame2", namesBack},
      {"Label3", {}},
      {"Frame5", {}},
  };
  for (const Case& cs : cases) {
    Program program;
    StartWithBrowser(program);
    // Clearing drops the colour writes made during start-up, so only the writes caused by this one
    // hover are compared.
    program.face.ClearJournal();
    program.user.MouseMove(program.Main(), cs.control);
    std::vector<std::string> writes;
    // The filter keeps only colour writes to the first chat window. Cutting the shared prefix
    // leaves "control value" for comparison with Write's output.
    for (const std::string& line : program.Journal({"color browser#1."})) {
      writes.push_back(line.substr(std::string("color browser#1.").size()));
    }
    EXPECT_EQ(writes, cs.writes) << cs.control;
  }
}

TEST(SidePanel, ANameStaysLitUntilThePointerCrossesItsFrame) {
  namespace c = runtime::colors;
  Program program;
  StartWithBrowser(program);
  runtime::Form& w = program.Main();
  // Reads the label's current foreground colour, not the journal. The test therefore checks the
  // colour that remains after a sequence of hovers.
  auto color = [&](const char* label) { return program.user.ForeColor(w, label); };
  EXPECT_EQ(color("Label2"), c::kOrange);  // its colour at creation
  program.user.MouseMove(w, "Label4");
  program.user.MouseMove(w, "Label5");  // straight onto the touching name
  EXPECT_EQ(color("Label4"), c::kYellow);
  EXPECT_EQ(color("Label5"), c::kYellow);
  // Entering Frame6 is what returns both names to red. Moving from one name straight onto the
  // other does not.
  program.user.MouseMove(w, "Frame6");
  EXPECT_EQ(color("Label4"), c::kRed);
  EXPECT_EQ(color("Label5"), c::kRed);
  program.user.MouseMove(w, "Label2");
  // Frame2 resets only the names, so Label2 keeps the red it got when hovered.
  program.user.MouseMove(w, "Frame2");
  EXPECT_EQ(color("Label2"), c::kRed) << "the side panel leaves Go Now! alone";
  program.user.MouseMove(w, "Frame4");
  EXPECT_EQ(color("Label2"), c::kTangerine) << "a shade off its colour at creation";
  // This guards the expectation two lines above: if tangerine equalled orange, that check could
  // not tell "reset to tangerine" apart from "back to its creation colour".
  EXPECT_NE(c::kTangerine, c::kOrange);
}

}  // namespace
