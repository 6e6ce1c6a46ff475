// The about box's layout and handlers: on top from its load, gone three seconds later.
#include "about/about.h"

#include "modules/OnTopBas.h"

namespace velvetden {

namespace {

// Builds the about box once: a black fixed dialog, centred, without caption, control box or
// taskbar entry, with a timer and three labels over a stretched picture.
runtime::FormLayout MakeLayout() {
  using K = runtime::ControlKind;
  const runtime::Font credits{"MS Sans Serif", 13.5, true};
  // Every label shares the light grey, centred credits font; only the name, rectangle, caption and
  // tab index vary.
  auto label = [&](const char* name, runtime::Rect rect, const char* caption, int tab) {
    return runtime::ControlSpec{.kind = K::Label,
                                .name = name,
                                .rect = rect,
                                .caption = caption,
                                .foreColor = runtime::colors::kLightGrey,
                                .font = credits,
                                .align = runtime::Align::Center,
                                .tabIndex = tab};
  };
  runtime::FormLayout layout;
  layout.className = "about";
  layout.caption = "";
  layout.clientWidth = 11775;
  layout.clientHeight = 8565;
  layout.border = runtime::WindowBorder::FixedDialog;
  layout.controlBox = false;
  layout.minButton = false;
  layout.maxButton = false;
  layout.showInTaskbar = false;
  layout.position = runtime::StartPosition::CenterScreen;
  layout.backColor = runtime::colors::kBlack;
  // The image rectangle is slightly larger than the client area (12000 by 8595 against 11775 by
  // 8565), so the stretched picture reaches every edge.
  layout.controls = {
      {.kind = K::Timer, .name = "Timer1", .interval = 3000},
      label("Label3", {120, 120, 4215, 375}, "[Corvane] Chat Client v2.00", 2),
      label("Label2", {7560, 8040, 1215, 375}, "\u00A9 2026", 1),
      label("Label1", {5040, 7680, 6375, 375}, "Written By Corvane For VelvetDen", 0),
      {.kind = K::Image,
       .name = "Image1",
       .rect = {0, 0, 12000, 8595},
       .picture = "about.jpg",
       .stretch = true,
       .accessibleName = "About VelvetDen"},
  };
  return layout;
}

}  // namespace

const runtime::FormLayout& AboutLayout() {
  // A function-local static, built on the first call and shared by every About.
  static const runtime::FormLayout layout = MakeLayout();
  return layout;
}

About::About(runtime::Runtime& runtime) : runtime::Form(runtime, AboutLayout()) {}

// Returns the runtime's default instance rather than constructing one here.
About& About::Default(runtime::Runtime& runtime) {
  return runtime.Default<About>();
}

// Control names here must match the layout's names; Bind uses the table to fill the member
// pointers and route the image's click and the timer's tick.
const runtime::Wiring<About>& About::WiringTable() {
  using E = runtime::Event;
  static const runtime::Wiring<About> wiring{
      .controls = {{"Timer1", &About::Timer1},
                   {"Label1", &About::Label1},
                   {"Label2", &About::Label2},
                   {"Label3", &About::Label3},
                   {"Image1", &About::Image1}},
      .events = {{"Image1", E::Click, &About::Image1_Click},
                 {"Timer1", E::Timer, &About::Timer1_Timer}},
  };
  return wiring;
}

void About::Bind() {
  runtime::Wire(*this, WiringTable());
}

void About::Form_Load() {
  modules::OnTop(hWnd(), -1);
}

void About::Image1_Click() {
  runtime().MsgBox("Dedicated To All The Regulars At VelvetDen Online.");
}

// Timer1's interval is 3000, so its first tick unloads the box three seconds after it starts
// running.
void About::Timer1_Timer() {
  Unload();
}

}  // namespace velvetden
