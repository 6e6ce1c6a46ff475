// The chat window: the main window and every further chat window that "Clone" opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/binding.h"
#include "runtime/runtime.h"

namespace velvetden {

const runtime::FormLayout& BrowserLayout();

class Browser : public runtime::Form {
 public:
  explicit Browser(runtime::Runtime& runtime);

  // The default instance: the main window.
  static Browser& Main(runtime::Runtime& runtime);

  // Removes the Close item of a window's system menu.
  void DisableX(runtime::Form& form);

  // Sends the chat view to an address and takes the splash panel away; the room picker sends the
  // main window this way too.
  void GoTo(const std::string& address);

 protected:
  void Bind() override;
  void Form_Load() override;

 private:
  // Which control each pointer below keeps and which handler serves which event.
  static const runtime::Wiring<Browser>& WiringTable();

  // Loading sequence.
  void Timer10_Timer();
  void Timer5_Timer();
  void Timer6_Timer();
  void Timer7_Timer();
  void Timer8_Timer();
  // Title marquee.
  void Timer1_Timer();
  // Screen resolution check.
  void Timer11_Timer();
  // Navigation guard: mirror, judge, re-arm.
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer4_Timer();
  // Popup menu: raised by a mouse-up on the splash and the side panel's surfaces.
  void PopupOnRightButton(int Button, int Shift, float X, float Y);
  void mnuDen_Click();
  void mnuDL_Click();
  void mnuGR_Click();
  void mnuWC_Click();
  void mnuUnload_Click();
  void mnuExit_Click();
  // Side panel.
  void Label4_Click();
  void Label5_Click();
  void Label7_Click();
  void Label8_Click();
  void Label9_Click();
  void Label10_Click();
  void Label2_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Label2_MouseMove();
  void Label4_MouseMove();
  void Label5_MouseMove();
  void Label7_MouseMove();
  void Label8_MouseMove();
  void Label9_MouseMove();
  void Label10_MouseMove();
  void Frame2_MouseMove();
  void Frame4_MouseMove();
  void Frame6_MouseMove();
  // Second chat window.
  void Command1_Click();
  void Timer12_Timer();

  // The title marquee's text and its length minus one, per window.
  std::string marquee;
  std::int16_t marqueeLen = 0;

  // Controls of the loaded window.
  runtime::Frame *box = nullptr, *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr,
                 *Frame4 = nullptr, *Frame5 = nullptr, *Frame6 = nullptr;
  runtime::Label *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
                 *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
                 *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
                 *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr;
  runtime::TextBox *Text1 = nullptr, *Text2 = nullptr, *okay = nullptr;
  runtime::ComboBox* Combo1 = nullptr;
  runtime::CommandButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr,
                         *Command4 = nullptr;
  runtime::ProgressBar* ProgressBar1 = nullptr;
  runtime::Image* Image2 = nullptr;
  runtime::WebBrowser *chat = nullptr, *paypal = nullptr;
  runtime::Timer *Timer1 = nullptr, *Timer2 = nullptr, *Timer3 = nullptr, *Timer4 = nullptr,
                 *Timer5 = nullptr, *Timer6 = nullptr, *Timer7 = nullptr, *Timer8 = nullptr,
                 *Timer9 = nullptr, *Timer10 = nullptr, *Timer11 = nullptr, *Timer12 = nullptr;
  runtime::MenuItem *mnucontext = nullptr, *mnuDen = nullptr, *mnuDL = nullptr, *mnuGR = nullptr,
                    *mnuWC = nullptr, *mnuBreak0 = nullptr, *mnuUnload = nullptr,
                    *mnuBreak = nullptr, *mnuExit = nullptr;

  std::array<std::string, 5> allowed_;
  // A site that keeps leaving its pages would hold the user in a loop of warnings: after
  // kWarningsInARow warnings within kWarningSpan of the site's own time (a warning's time on
  // the screen does not count), the guard shows the client's own page instead of sending the
  // view home again, and stays silent until the view shows an allowed address or the user
  // chooses where to go.
  static constexpr int kWarningsInARow = 3;
  static constexpr runtime::Millis kWarningSpan{10000};
  void StartGuardOver();
  std::vector<runtime::TimePoint> warnings_;  // in the site's own time
  runtime::Millis warningTime_{0};            // how long the warnings stood on the screen
  bool guardSilent_ = false;
};

}  // namespace velvetden
