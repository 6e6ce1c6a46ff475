// The chat window's wiring: the control each pointer keeps, and the handler of each event.
#include "browser/browser.h"

namespace velvetden {

// Returns the table that binds the chat window. The controls list pairs each control name that the
// layout uses with the Browser member pointer that receives that control. The events list pairs a
// control name and an event kind with the member function that handles it. One handler may serve
// several controls: PopupOnRightButton serves eight surfaces. One control may also have several
// entries, as Label2 and Label4 have both Click and MouseMove. Controls with no event entry, such
// as Label3, Label6, the text boxes and the two menu separators, are only bound to their members.
const runtime::Wiring<Browser>& Browser::WiringTable() {
  using E = runtime::Event;
  using B = Browser;
  // This is a function-local static, so it is built on the first call, its initialisation is
  // guarded against concurrent first calls, and it lasts for the program's life. The name strings
  // here are the same names that BrowserLayout gives its controls, so renaming a control means
  // changing both places.
  static const runtime::Wiring<Browser> wiring{
      .controls =
          {
              {"box", &B::box},
              {"Frame1", &B::Frame1},
              {"Frame2", &B::Frame2},
              {"Frame3", &B::Frame3},
              {"Frame4", &B::Frame4},
              {"Frame5", &B::Frame5},
              {"Frame6", &B::Frame6},
              {"Label1", &B::Label1},
              {"Label2", &B::Label2},
              {"Label3", &B::Label3},
              {"Label4", &B::Label4},
              {"Label5", &B::Label5},
              {"Label6", &B::Label6},
              {"Label7", &B::Label7},
              {"Label8", &B::Label8},
              {"Label9", &B::Label9},
              {"Label10", &B::Label10},
              {"Label11", &B::Label11},
              {"Label12", &B::Label12},
              {"Label13", &B::Label13},
              {"Label14", &B::Label14},
              {"Label15", &B::Label15},
              {"Timer1", &B::Timer1},
              {"Timer2", &B::Timer2},
              {"Timer3", &B::Timer3},
              {"Timer4", &B::Timer4},
              {"Timer5", &B::Timer5},
              {"Timer6", &B::Timer6},
              {"Timer7", &B::Timer7},
              {"Timer8", &B::Timer8},
              {"Timer9", &B::Timer9},
              {"Timer10", &B::Timer10},
              {"Timer11", &B::Timer11},
              {"Timer12", &B::Timer12},
              {"Command1", &B::Command1},
              {"Command2", &B::Command2},
              {"Command3", &B::Command3},
              {"Command4", &B::Command4},
              {"Text1", &B::Text1},
              {"Text2", &B::Text2},
              {"okay", &B::okay},
              {"Combo1", &B::Combo1},
              {"ProgressBar1", &B::ProgressBar1},
              {"Image2", &B::Image2},
              {"chat", &B::chat},
              {"paypal", &B::paypal},
              {"mnucontext", &B::mnucontext},
              {"mnuDen", &B::mnuDen},
              {"mnuDL", &B::mnuDL},
              {"mnuGR", &B::mnuGR},
              {"mnuWC", &B::mnuWC},
              {"mnuBreak0", &B::mnuBreak0},
              {"mnuUnload", &B::mnuUnload},
              {"mnuBreak", &B::mnuBreak},
              {"mnuExit", &B::mnuExit},
          },
      .events =
          {
              // Title marquee, navigation guard, loading sequence, resolution check.
              {"Timer1", E::Timer, &B::Timer1_Timer},
              {"Timer2", E::Timer, &B::Timer2_Timer},
              {"Timer3", E::Timer, &B::Timer3_Timer},
              {"Timer4", E::Timer, &B::Timer4_Timer},
              {"Timer5", E::Timer, &B::Timer5_Timer},
              {"Timer6", E::Timer, &B::Timer6_Timer},
              {"Timer7", E::Timer, &B::Timer7_Timer},
              {"Timer8", E::Timer, &B::Timer8_Timer},
              {"Timer10", E::Timer, &B::Timer10_Timer},
              {"Timer11", E::Timer, &B::Timer11_Timer},
              // Timer9 has no handler: it is never scheduled.

              // The popup menu comes up from the splash and the side panel's surfaces.
              {"box", E::MouseUp, &B::PopupOnRightButton},
              {"Image2", E::MouseUp, &B::PopupOnRightButton},
              {"Frame2", E::MouseUp, &B::PopupOnRightButton},
              {"Frame3", E::MouseUp, &B::PopupOnRightButton},
              {"Frame4", E::MouseUp, &B::PopupOnRightButton},
              {"Frame5", E::MouseUp, &B::PopupOnRightButton},
              {"Frame6", E::MouseUp, &B::PopupOnRightButton},
              {"Label1", E::MouseUp, &B::PopupOnRightButton},
              {"mnuDen", E::Click, &B::mnuDen_Click},
              {"mnuDL", E::Click, &B::mnuDL_Click},
              {"mnuGR", E::Click, &B::mnuGR_Click},
              {"mnuWC", E::Click, &B::mnuWC_Click},
              {"mnuUnload", E::Click, &B::mnuUnload_Click},
              {"mnuExit", E::Click, &B::mnuExit_Click},

              // Side panel: contacts, "Go Now!", the menu buttons, hover colours.
              {"Label4", E::Click, &B::Label4_Click},
              {"Label5", E::Click, &B::Label5_Click},
              {"Label7", E::Click, &B::Label7_Click},
              {"Label8", E::Click, &B::Label8_Click},
              {"Label9", E::Click, &B::Label9_Click},
              {"Label10", E::Click, &B::Label10_Click},
              {"Label2", E::Click, &B::Label2_Click},
              {"Command1", E::Click, &B::Command1_Click},
              {"Command2", E::Click, &B::Command2_Click},
              {"Command3", E::Click, &B::Command3_Click},
              {"Command4", E::Click, &B::Command4_Click},
              {"Label2", E::MouseMove, &B::Label2_MouseMove},
              {"Label4", E::MouseMove, &B::Label4_MouseMove},
              {"Label5", E::MouseMove, &B::Label5_MouseMove},
              {"Label7", E::MouseMove, &B::Label7_MouseMove},
              {"Label8", E::MouseMove, &B::Label8_MouseMove},
              {"Label9", E::MouseMove, &B::Label9_MouseMove},
              {"Label10", E::MouseMove, &B::Label10_MouseMove},
              {"Frame2", E::MouseMove, &B::Frame2_MouseMove},
              {"Frame4", E::MouseMove, &B::Frame4_MouseMove},
              {"Frame6", E::MouseMove, &B::Frame6_MouseMove},

              // Second chat window.
              {"Timer12", E::Timer, &B::Timer12_Timer},
          },
  };
  // Every call returns this one object, so callers may keep the reference.
  return wiring;
}

}  // namespace velvetden
