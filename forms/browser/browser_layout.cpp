// The chat window's layout: every control in its container, stacking order (first on top),
// twips, colours, fonts, tab order and state at creation, and the hidden popup menu.
#include "browser/browser.h"
#include "forms/config.h"

namespace velvetden {

namespace {

using runtime::Align;
using runtime::ComboStyle;
using runtime::ControlSpec;
using runtime::Font;
using runtime::MousePointer;
using K = runtime::ControlKind;
namespace c = runtime::colors;

// These are the shared fonts for the helpers below: kBold is the 8.25-point bold face of frames,
// contacts and the combo, and kBold24 is the 24-point face of the splash's loading text and dots.
const Font kBold{"MS Sans Serif", 8.25, true};
const Font kBold24{"MS Sans Serif", 24, true};
// The flags after name and size are positional: kUnderlined sets the first and third, kDisclaimer
// the first two, and only Label1's disclaimer uses kDisclaimer.
const Font kUnderlined{"MS Sans Serif", 8.25, true, false, true};
const Font kDisclaimer{"Tahoma", 8.25, true, true};

// A frame with a caption: black, caption in blue unless given, bold, single border.
ControlSpec CaptionedFrame(const char* name, runtime::Rect rect, const char* caption, int tab,
                           runtime::Color captionColor = c::kBlue) {
  // Every captioned frame is placed inside Frame2, the side panel, with a black body; only Frame4
  // passes its own caption colour, silver.
  return {.kind = K::Frame,
          .name = name,
          .container = "Frame2",
          .rect = rect,
          .caption = caption,
          .foreColor = captionColor,
          .backColor = c::kBlack,
          .font = kBold,
          .border = true,
          .tabIndex = tab};
}

// An empty container, as Timer2, Timer3 and Timer4 pass, leaves the timer on the window itself
// rather than in a frame. The enabled flag decides whether it runs from creation: Timer5 to Timer8
// and Timer12 start off.
ControlSpec Timer(const char* name, const char* container, int interval, bool enabled) {
  return {.kind = K::Timer,
          .name = name,
          .container = container,
          .enabled = enabled,
          .interval = interval};
}

// The three dots share top 120 and size 135 by 495 and step 120 to the right: Label13 at 8640,
// Label14 at 8760 and Label15 at 8880. They sit just past the right edge of the right-aligned
// "Loading" label at 6840 + 1815 = 8655, and all start hidden.
ControlSpec Dot(const char* name, int left, int tab) {
  return {.kind = K::Label,
          .name = name,
          .container = "box",
          .rect = {left, 120, 135, 495},
          .caption = ".",
          .visible = false,
          .foreColor = c::kWhite,
          .font = kBold24,
          .tabIndex = tab};
}

// A contact name: a link with a cross-hair pointer.
ControlSpec Contact(const char* name, runtime::Rect rect, const char* caption, runtime::Color color,
                    int tab) {
  // Contacts sit in Frame6 with the cross-hair pointer; each has both Click and MouseMove entries
  // in the wiring table.
  return {.kind = K::Label,
          .name = name,
          .container = "Frame6",
          .rect = rect,
          .caption = caption,
          .foreColor = color,
          .font = kBold,
          .tabIndex = tab,
          .pointer = MousePointer::Cross};
}

// Headings share Frame6 with the contacts but keep the default pointer and, unlike the contacts,
// have no entry in the wiring table.
ControlSpec Heading(const char* name, runtime::Rect rect, const char* caption, int tab) {
  return {.kind = K::Label,
          .name = name,
          .container = "Frame6",
          .rect = rect,
          .caption = caption,
          .foreColor = c::kPaleCyan,
          .font = kUnderlined,
          .tabIndex = tab};
}

// Buttons go into Frame5, "Menu", with the window's default font and colours.
ControlSpec Button(const char* name, runtime::Rect rect, const char* caption, int tab) {
  return {.kind = K::CommandButton,
          .name = name,
          .container = "Frame5",
          .rect = rect,
          .caption = caption,
          .tabIndex = tab};
}

// Copies the entry text of kFanSites in array order, so position i in Combo1's list is
// kFanSites[i]; reordering kFanSites moves the list with it.
std::vector<std::string> FanSiteEntries() {
  std::vector<std::string> entries;
  for (const FanSite& site : kFanSites) entries.emplace_back(site.entry);
  return entries;
}

// Items are children of mnucontext, which is created hidden; the two items captioned "-" have no
// Click entry in the wiring table.
ControlSpec MenuItem(const char* name, const char* caption) {
  return {.kind = K::Menu, .name = name, .container = "mnucontext", .caption = caption};
}

// Fills one FormLayout for BrowserLayout. The caption is the configured title text, and the font
// is the plain 8.25-point face that the bold helper fonts build on.
runtime::FormLayout MakeLayout() {
  runtime::FormLayout layout;
  layout.className = "browser";
  layout.caption = kTitleText;
  // The client area is in twips. Frame2, at left 13440 and 2655 wide, ends exactly at this width
  // (13440 + 2655 = 16095) and runs the full 9015 height.
  layout.clientWidth = 16095;
  // Controls placed past this height are never seen: Text1 at top 11640 and okay at 11880, both
  // created disabled, and Text2 at 10200 inside box, which itself reaches only 9855.
  layout.clientHeight = 9015;
  layout.border = runtime::WindowBorder::FixedSingle;
  layout.controlBox = true;
  layout.minButton = true;
  layout.maxButton = false;
  layout.showInTaskbar = true;
  layout.position = runtime::StartPosition::CenterScreen;
  layout.backColor = c::kBlack;
  layout.icon = "velvetden.png";
  layout.font = Font{"MS Sans Serif", 8.25};
  // List order is stacking order, first on top, and each container's children follow the same
  // rule. So box, the splash, covers Frame2, which covers the chat view, and inside box Image2
  // comes last, so the button, labels and progress bar draw over the picture. Both box (16695 by
  // 9855) and chat (16695 by 9975 from -600, -120) overhang the client area and are cut at its
  // edges. Likewise paypal, 2895 by 2775 from -120, -240, shows only the 1095 by 735 window that
  // Frame1 gives it.
  layout.controls = {
      // The window's client area.
      {.kind = K::Frame,
       .name = "box",
       .rect = {0, 0, 16695, 9855},
       .backColor = c::kBlack,
       .tabIndex = 1,
       .accessibleName = "Splash"},
      Timer("Timer4", "", 500, true),
      {.kind = K::TextBox,
       .name = "okay",
       .rect = {4440, 11880, 3255, 285},
       .enabled = false,
       .tabIndex = 23,
       .accessibleName = "Chat address check"},
      Timer("Timer3", "", 1, true),
      Timer("Timer2", "", 1, true),
      {.kind = K::TextBox,
       .name = "Text1",
       .rect = {4320, 11640, 6375, 285},
       .enabled = false,
       .tabIndex = 22,
       .accessibleName = "Chat address"},
      {.kind = K::Frame,
       .name = "Frame2",
       .rect = {13440, 0, 2655, 9015},
       .backColor = c::kBlack,
       .border = true,
       .tabIndex = 2,
       .accessibleName = "Side panel"},
      {.kind = K::WebBrowser,
       .name = "chat",
       .rect = {-600, -120, 16695, 9975},
       .tabIndex = 0,
       .accessibleName = "Chat",
       .followsZoom = true},

      // The splash panel.
      {.kind = K::CommandButton,
       .name = "Command4",
       .container = "box",
       .rect = {7080, 8040, 1935, 255},
       .caption = "About",
       .tabIndex = 32},
      Timer("Timer11", "box", 1, true),
      {.kind = K::TextBox,
       .name = "Text2",
       .container = "box",
       .rect = {1440, 10200, 3615, 375},
       .tabIndex = 30,
       .accessibleName = "Screen resolution"},
      {.kind = K::ProgressBar,
       .name = "ProgressBar1",
       .container = "box",
       .rect = {6120, 8400, 3855, 255},
       .tabIndex = 29,
       .accessibleName = "Loading progress"},
      Timer("Timer10", "box", 100, true),
      Timer("Timer8", "box", 500, false),
      Timer("Timer7", "box", 500, false),
      Timer("Timer6", "box", 500, false),
      Timer("Timer5", "box", 500, false),
      Timer("Timer1", "box", 500, true),
      Dot("Label15", 8880, 28),
      Dot("Label14", 8760, 27),
      Dot("Label13", 8640, 26),
      {.kind = K::Label,
       .name = "Label12",
       .container = "box",
       .rect = {6840, 120, 1815, 615},
       .caption = "Loading",
       .foreColor = c::kWhite,
       .font = kBold24,
       .align = Align::Right,
       .tabIndex = 25},
      {.kind = K::Label,
       .name = "Label11",
       .container = "box",
       .rect = {8640, 0, 495, 615},
       .foreColor = c::kWhite,
       .font = kBold24,
       .tabIndex = 24,
       .accessibleName = "Loading status"},
      {.kind = K::Image,
       .name = "Image2",
       .container = "box",
       .rect = {840, -840, 15360, 11520},
       .picture = "splash.jpg",
       .accessibleName = "Splash picture"},

      // The side panel.
      Timer("Timer12", "Frame2", 6000, false),
      Timer("Timer9", "Frame2", 1, true),
      CaptionedFrame("Frame6", {360, 2640, 1935, 2055}, "Your Admins", 14),
      CaptionedFrame("Frame5", {360, 240, 1935, 2175}, "Menu", 10),
      CaptionedFrame("Frame4", {120, 7800, 2415, 1095}, "KX7 Sites", 7, c::kSilver),
      CaptionedFrame("Frame3", {480, 6480, 1695, 1095}, "Donate", 3),
      {.kind = K::Label,
       .name = "Label1",
       .container = "Frame2",
       .rect = {360, 4920, 1935, 1335},
       .caption = "This website, VelvetDen is in no way affiliated with Qorvex, KEEN XANADU 7, "
                  "Its Producers or Sponsors. ",
       .foreColor = c::kOlive,
       .backColor = c::kNavy,
       .font = kDisclaimer,
       .align = Align::Center,
       .border = true,
       .tabIndex = 6},

      // "Menu".
      Button("Command2", {240, 960, 1455, 375}, "Internet Properties", 13),
      Button("Command1", {240, 360, 1455, 375}, "Clone", 12),
      Button("Command3", {240, 1560, 1455, 375}, "Radio Den Live!", 11),

      // "Your Admins".
      Contact("Label8", {1080, 1200, 255, 255}, "XJ", c::kYellow, 31),
      Contact("Label10", {120, 1680, 1335, 255}, "Quill/Tarn-Vo", c::kYellow, 21),
      Contact("Label9", {120, 1440, 375, 255}, "Ona", c::kYellow, 20),
      Contact("Label7", {120, 1200, 375, 255}, "Wick", c::kYellow, 19),
      Heading("Label6", {120, 960, 735, 255}, "Admins:", 18),
      Contact("Label5", {120, 720, 1095, 255}, "BramblePop", c::kRed, 17),
      Contact("Label4", {120, 480, 615, 255}, "Marlow", c::kRed, 16),
      Heading("Label3", {120, 240, 735, 255}, "Seniors:", 15),

      // "KX7 Sites".
      {.kind = K::ComboBox,
       .name = "Combo1",
       .container = "Frame4",
       .rect = {120, 240, 2175, 315},
       .foreColor = c::kDarkRed,
       .backColor = c::kBlack,
       .font = kBold,
       .tabIndex = 8,
       .items = FanSiteEntries(),
       .comboStyle = ComboStyle::DropDownList,
       .accessibleName = "KX7 fan site"},
      {.kind = K::Label,
       .name = "Label2",
       .container = "Frame4",
       .rect = {120, 720, 2175, 255},
       .caption = "Go Now!",
       .foreColor = c::kOrange,
       .font = kBold,
       .align = Align::Center,
       .border = true,
       .tabIndex = 9,
       .pointer = MousePointer::Cross},

      // "Donate": Frame1 clips the donation view.
      {.kind = K::Frame,
       .name = "Frame1",
       .container = "Frame3",
       .rect = {240, 240, 1095, 735},
       .backColor = c::kBlack,
       .tabIndex = 4,
       .accessibleName = "Donation"},
      {.kind = K::WebBrowser,
       .name = "paypal",
       .container = "Frame1",
       .rect = {-120, -240, 2895, 2775},
       .tabIndex = 5,
       .accessibleName = "Donation page"},

      // The popup menu; hidden, so the window has no menu bar.
      {.kind = K::Menu, .name = "mnucontext", .caption = "context", .visible = false},
      MenuItem("mnuDen", "VelvetDen"),
      MenuItem("mnuDL", "Dual Login"),
      MenuItem("mnuGR", "Gameroom"),
      MenuItem("mnuWC", "Westside Chat"),
      MenuItem("mnuBreak0", "-"),
      MenuItem("mnuUnload", "Unload Single Chat"),
      MenuItem("mnuBreak", "-"),
      MenuItem("mnuExit", "Exit"),
  };
  return layout;
}

}  // namespace

// Built by MakeLayout on the first call and shared by every later caller; the reference stays
// valid for the program's life.
const runtime::FormLayout& BrowserLayout() {
  static const runtime::FormLayout layout = MakeLayout();
  return layout;
}

}  // namespace velvetden
