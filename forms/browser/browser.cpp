// The chat window's handlers: start-up, loading sequence, title marquee, resolution check,
// navigation guard and popup menu.
#include "browser/browser.h"

#include <algorithm>

#include "about/about.h"
#include "forms/config.h"
#include "modules/DisableMIBas.h"
#include "modules/DisableX.h"
#include "modules/OpenURLBas.h"
#include "rooms/rooms.h"
#include "runtime/convert.h"

namespace velvetden {

namespace {
constexpr const char* kResolutionMessage =
    "Your Resolution Is Too Low To View The Program Properly. Please Change To A Higher "
    "Resolution.";
constexpr const char* kInternetSettingsMessage =
    "The Internet Settings Of This Desktop Could Not Be Opened.";
constexpr const char* kGuardMessage =
    "Another Software Program Attempted To Log Outside of Chat. Please Login Again.";
}  // namespace

Browser::Browser(runtime::Runtime& runtime)
    : runtime::Form(runtime, BrowserLayout()),
      allowed_{site::Home(), site::RoomsPage(), site::Gameroom(), site::Westside(), site::kBlank} {}

Browser& Browser::Main(runtime::Runtime& runtime) {
  return runtime.Default<Browser>();
}

void Browser::DisableX(runtime::Form& form) {
  modules::DisableX(form);
}

void Browser::Bind() {
  runtime::Wire(*this, WiringTable());
}

void Browser::Form_Load() {
  runtime::Runtime& rt = runtime();
  marquee = std::string(kTitleText) + std::string(150, ' ');
  marqueeLen = runtime::CInt(static_cast<double>(marquee.size()) - 1);
  Timer5->Enabled(true);
  Browser& main = Main(rt);
  main.mnuDL->Enabled(false);
  main.mnuUnload->Enabled(false);
  chat->Navigate(site::kBlank);
  DisableX(*this);
  paypal->Navigate(rt.App().Path() + "/paypal.html");
  float w = runtime::DivideSingle(rt.Screen().Width(), rt.Screen().TwipsPerPixelX());
  float h = runtime::DivideSingle(rt.Screen().Height(), rt.Screen().TwipsPerPixelY());
  Text2->Text(runtime::CStr(w) + "x" + runtime::CStr(h));
  if (rt.App().PrevInstance()) modules::DisableMI();
  Show();
}

// --- Loading sequence.

void Browser::Timer10_Timer() {
  using runtime::Runtime;
  // Each statement that fails is abandoned and the handler goes on with the next one; a failing
  // test goes on with the increment.
  bool below = true;
  Runtime::ResumeNext([&] { below = ProgressBar1->Value() < 100.0f; });
  if (below) {
    Runtime::ResumeNext([&] { ProgressBar1->Value(ProgressBar1->Value() + 2.0f); });
    return;
  }
  Runtime::ResumeNext([&] { Timer5->Enabled(false); });
  Runtime::ResumeNext([&] { Timer6->Enabled(false); });
  Runtime::ResumeNext([&] { Timer7->Enabled(false); });
  Runtime::ResumeNext([&] { Timer8->Enabled(false); });
  Runtime::ResumeNext([&] { Label13->Visible(false); });
  Runtime::ResumeNext([&] { Label14->Visible(false); });
  Runtime::ResumeNext([&] { Label15->Visible(false); });
  Runtime::ResumeNext([&] { Label12->Caption("Loaded"); });
  Runtime::ResumeNext([&] { ShowRoomPicker(runtime()); });
  Runtime::ResumeNext([&] { Timer10->Enabled(false); });
}

void Browser::Timer5_Timer() {
  Label13->Visible(true);
  Timer6->Enabled(true);
  Timer5->Enabled(false);
}

void Browser::Timer6_Timer() {
  Label14->Visible(true);
  Timer7->Enabled(true);
  Timer6->Enabled(false);
}

void Browser::Timer7_Timer() {
  Label15->Visible(true);
  Timer8->Enabled(true);
  Timer7->Enabled(false);
}

void Browser::Timer8_Timer() {
  Label13->Visible(false);
  Label14->Visible(false);
  Label15->Visible(false);
  Timer5->Enabled(true);
  Timer8->Enabled(false);
}

// --- Title marquee: this window's text turns, the main window's caption shows it.

void Browser::Timer1_Timer() {
  if (static_cast<std::size_t>(marqueeLen) + 1 == marquee.size()) {
    // Right(marquee, 1) + Left(marquee, marqueeLen) is the text turned one character to the
    // right: turned in place, the tick allocates nothing.
    std::rotate(marquee.rbegin(), marquee.rbegin() + 1, marquee.rend());
  } else {
    marquee = runtime::Right(marquee, 1) + runtime::Left(marquee, marqueeLen);
  }
  Main(runtime()).Caption(marquee);
}

// --- Screen resolution check.

void Browser::Timer11_Timer() {
  if (Text2->Text() == "800x600") {
    runtime().MsgBox(kResolutionMessage);
    runtime().End();
  }
}

// --- Navigation guard.

void Browser::Timer2_Timer() {
  Text1->Text(chat->LocationURL());
}

void Browser::Timer3_Timer() {
  bool allowed = false;
  for (const std::string& address : allowed_) {
    if (Text1->Text() == address) allowed = true;
  }
  if (allowed) {
    okay->Text("OK");
    guardSilent_ = false;  // the user tried again: the guard watches afresh
    return;
  }
  okay->Text("NOT OK");
  if (guardSilent_) return;  // the client's own page stands at the address
  const runtime::TimePoint shown = runtime().Now();
  runtime().MsgBox(kGuardMessage);
  const runtime::TimePoint closed = runtime().Now();
  const runtime::TimePoint siteTime = shown - warningTime_;
  warningTime_ += std::chrono::duration_cast<runtime::Millis>(closed - shown);
  std::erase_if(warnings_, [&](runtime::TimePoint at) { return siteTime - at >= kWarningSpan; });
  warnings_.push_back(siteTime);
  if (static_cast<int>(warnings_.size()) >= kWarningsInARow) {
    StartGuardOver();
    guardSilent_ = true;
    chat->ShowOwnPage(runtime::OwnPage::SiteKeepsLeaving, site::Home());
  } else {
    chat->Navigate(site::Home());
  }
  Timer3->Enabled(false);
}

void Browser::Timer4_Timer() {
  Timer3->Enabled(true);
}

// --- Popup menu and site navigation.

void Browser::PopupOnRightButton(int Button, int, float, float) {
  if (Button == runtime::kRightButton) PopupMenu(*mnucontext);
}

void Browser::StartGuardOver() {
  warnings_.clear();
  guardSilent_ = false;
}

void Browser::GoTo(const std::string& address) {
  StartGuardOver();
  chat->Navigate(address);
  box->Visible(false);
}

void Browser::mnuDen_Click() {
  GoTo(site::Home());
}
void Browser::mnuDL_Click() {
  GoTo(site::RoomsPage());
}
void Browser::mnuGR_Click() {
  GoTo(site::Gameroom());
}
void Browser::mnuWC_Click() {
  GoTo(site::Westside());
}
void Browser::mnuUnload_Click() {
  Unload();
}
void Browser::mnuExit_Click() {
  runtime().End();
}

// --- Side panel: outside addresses go to the default web browser.

namespace {
void Open(const char* address) {
  std::string url = address;
  modules::OpenURL(url);
}
}  // namespace

void Browser::Label4_Click() {
  Open(contacts::kSenior1);
}
void Browser::Label5_Click() {
  Open(contacts::kSenior2);
}
void Browser::Label7_Click() {
  Open(contacts::kAdmin1);
}
void Browser::Label8_Click() {
  Open(contacts::kAdmin2);
}
void Browser::Label9_Click() {
  Open(contacts::kAdmin3);
}
void Browser::Label10_Click() {
  Open(contacts::kAdmin4);
}

void Browser::Label2_Click() {
  // Seven separate tests, each reading the chooser's text afresh.
  for (const FanSite& site : kFanSites) {
    if (Combo1->Text() == site.entry) Open(site.page);
  }
}

void Browser::Command2_Click() {
  try {
    runtime().Shell("rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0", 5);
  } catch (const runtime::RuntimeError&) {
    // No settings program on this desktop: say so and go on rather than end the program.
    runtime().MsgBox(kInternetSettingsMessage);
  }
}

void Browser::Command3_Click() {
  Open(kRadioPage);
}

void Browser::Command4_Click() {
  About::Default(runtime()).Show();
}

// Hover colours: a senior turns yellow and an admin red under the pointer; the frames put them
// back. "Go Now!" is put back to tangerine, a shade off the orange it is created with.
namespace {
namespace c = runtime::colors;
constexpr runtime::Color kGoNowReset = c::kTangerine;
}  // namespace

void Browser::Label4_MouseMove() {
  Label4->ForeColor(c::kYellow);
}
void Browser::Label5_MouseMove() {
  Label5->ForeColor(c::kYellow);
}
void Browser::Label7_MouseMove() {
  Label7->ForeColor(c::kRed);
}
void Browser::Label8_MouseMove() {
  Label8->ForeColor(c::kRed);
}
void Browser::Label9_MouseMove() {
  Label9->ForeColor(c::kRed);
}
void Browser::Label10_MouseMove() {
  Label10->ForeColor(c::kRed);
}
void Browser::Label2_MouseMove() {
  Label2->ForeColor(c::kRed);
}

void Browser::Frame4_MouseMove() {
  Label2->ForeColor(kGoNowReset);
}

void Browser::Frame6_MouseMove() {
  Label2->ForeColor(kGoNowReset);
  Frame2_MouseMove();
}

void Browser::Frame2_MouseMove() {
  Label4->ForeColor(c::kRed);
  Label5->ForeColor(c::kRed);
  Label7->ForeColor(c::kYellow);
  Label8->ForeColor(c::kYellow);
  Label9->ForeColor(c::kYellow);
  Label10->ForeColor(c::kYellow);
}

// --- Second chat window.

void Browser::Command1_Click() {
  Browser& window = runtime().New<Browser>();
  window.Show();
  window.mnuUnload->Enabled(true);
  // A second click within six seconds leaves the running count as it is.
  Timer12->Enabled(true);
}

void Browser::Timer12_Timer() {
  Rooms& rooms = Rooms::Default(runtime());
  if (rooms.Visible()) rooms.Visible(false);
  Timer12->Enabled(false);
}

}  // namespace velvetden
