// What the desktop face's in-process tests share: a test window made from a layout on the one
// face of the test program, and reading its widgets.
#pragma once

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "modules/DisableX.h"
#include "modules/OnTopBas.h"
#include "runtime/address.h"

namespace face_test {

using namespace desktop_test;
using runtime::ControlKind;
using std::chrono::milliseconds;
namespace colors = runtime::colors;

// A green that is none of the named colours: in the 0x00BBGGRR order only the green channel is
// set, at 0xC0.
constexpr runtime::Color kGreen = 0x00C000;

// Sizes are given in pixels and stored as twips at 15 per pixel: 400x300 becomes 6000x4500. The
// name serves as both class name and caption, and the black background is what snapshot probes
// find where no control lies.
inline runtime::FormLayout BaseLayout(const std::string& name, int width, int height) {
  runtime::FormLayout layout;
  layout.className = name;
  layout.caption = name;
  layout.clientWidth = width * 15;
  layout.clientHeight = height * 15;
  layout.backColor = colors::kBlack;
  return layout;
}

// `face` must be declared before `runtime`, because the runtime is built from `face.Faces()`.
// Every test gets a new runtime on the one face that the whole program shares.
class FaceTest : public ::testing::Test {
 protected:
  desktop::DesktopFace& face = TheFace();
  runtime::Runtime runtime{face.Faces(), "Face Test"};
  std::vector<std::unique_ptr<TestForm>> forms_;  // destroyed before the runtime
  std::vector<std::string> log;

  // Each form is owned by a `unique_ptr` in `forms_`, so a returned reference stays valid when
  // later `Open` calls grow the vector. With `show` false the form is only loaded, and the load
  // hook decides how it appears.
  TestForm& Open(runtime::FormLayout layout, TestForm::Hook bind = {}, TestForm::Hook load = {},
                 bool show = true) {
    forms_.push_back(
        std::make_unique<TestForm>(runtime, std::move(layout), std::move(bind), std::move(load)));
    TestForm& form = *forms_.back();
    if (show) {
      form.Show();
      EXPECT_TRUE(WaitShown(Top(form)));
    } else {
      form.Load();
    }
    return form;
  }
  // Outer is the placed widget, whose allocation is the layout's place. Inner is the widget inside
  // it that takes input and focus.
  GtkWidget* Top(const runtime::Form& form) { return face.WindowWidget(form); }
  GtkWidget* Outer(const TestForm& form, const std::string& name) {
    return face.ControlWidget(form[name]);
  }
  GtkWidget* Inner(const TestForm& form, const std::string& name) {
    return face.InnerWidget(form[name]);
  }
  // The window's one child is the client area, allocated at 0,0 with the layout's pixel size.
  GtkWidget* Client(const runtime::Form& form) { return gtk_bin_get_child(GTK_BIN(Top(form))); }

  // Every pointer event and click of the named controls goes into the log.
  TestForm::Hook Recorder(std::vector<std::string> names) {
    // `names` is captured by value so the hook can run after the argument is gone. Entries read
    // "up NAME BUTTON SHIFT X Y", with X and Y truncated to whole twips, for example "up inner 1 0
    // 150 75".
    return [this, names](TestForm& form) {
      for (const std::string& name : names) {
        runtime::Control& c = form[name];
        c.MouseUp = [this, name](int b, int s, float x, float y) {
          log.push_back("up " + name + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                        std::to_string(static_cast<int>(x)) + " " +
                        std::to_string(static_cast<int>(y)));
        };
        c.Click = [this, name] { log.push_back("click " + name); };
      }
    };
  }
};

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline bool SameRect(GdkRectangle a, GdkRectangle b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Formats a rectangle as "x,y WxH", for example "10,10 100x40".
inline std::string Show(GdkRectangle r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

}  // namespace face_test
