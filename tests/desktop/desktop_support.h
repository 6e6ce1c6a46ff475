// Helpers for the desktop tests: the GTK loop, X tools run as child processes, screen pixels
// and forms built from a layout given by the test.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_face.h"
#include "runtime/runtime.h"

namespace desktop_test {

// The one desktop face of the test program.
desktop::DesktopFace& TheFace();

// Runs the GTK loop for a while, or until the condition holds; returns the condition.
void Pump(std::chrono::milliseconds span);
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs a command (argv, no shell) and returns its standard output; the exit status goes to
// *status when given.
std::string Command(const std::vector<std::string>& argv, int* status = nullptr);
// An X property of a window as xprop prints it ("" when it has none).
std::string Xprop(unsigned long window, const std::string& property);
unsigned long ActiveWindow();
// Presses real keys (the X test extension) into the active window, one after another, as xdotool
// names them, separated by blanks; then lets the program take them in.
void PressKeys(const std::string& keys, int delayMs = 80);
unsigned long XidOf(GtkWidget* toplevel);

// Where a widget lies on the screen: its top left corner in root coordinates.
GdkRectangle ScreenRect(GtkWidget* widget);
// The pointer, through the X test extension: moves to a screen point and clicks. Modifiers are
// key names for xdotool ("shift", "ctrl").
void ClickAt(int x, int y, int button = 1, const std::vector<std::string>& modifiers = {});
void MoveTo(int x, int y);
// The items of the popup menu on the screen (none while no menu is mapped), and an item's label
// ("-" for a separator, an insensitive item's in brackets).
std::vector<GtkWidget*> OpenMenuItems();
std::string ItemText(GtkWidget* item);
// Clicks the middle of a widget on the screen, without running the GTK loop meanwhile: for
// callbacks of that loop.
void ClickMiddleOf(GtkWidget* widget);
// A widget's allocation relative to its parent.
GdkRectangle Allocation(GtkWidget* widget);

// A picture of a window's contents as they are on the screen now.
struct Snapshot {
  explicit Snapshot(GtkWidget* widget);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  // The colour at a point of the widget, as 0x00BBGGRR like the layouts.
  runtime::Color At(int x, int y) const;
  int width = 0;
  int height = 0;
  GdkPixbuf* pixbuf = nullptr;
};
// Whether two colours are alike, each channel within a tolerance.
bool Near(runtime::Color a, runtime::Color b, int tolerance = 24);
// Waits until a toplevel is mapped and has been drawn, so its pixels are on the screen.
bool WaitShown(GtkWidget* toplevel);

// Keeps a test's layout alive for as long as the form that reads it.
struct LayoutHolder {
  std::unique_ptr<runtime::FormLayout> held;
};

// A form whose layout and handlers the test gives.
class TestForm : private LayoutHolder, public runtime::Form {
 public:
  using Hook = std::function<void(TestForm&)>;
  TestForm(runtime::Runtime& runtime, runtime::FormLayout layout, Hook bind = {}, Hook load = {});
  ~TestForm() override;

  template <class C = runtime::Control>
  C& operator[](const std::string& name) const {
    return Get<C>(name);
  }

 protected:
  void Bind() override;
  void Form_Load() override;

 private:
  Hook bind_;
  Hook load_;
};

// Layout shorthands, pixels given as twips at 15 per pixel.
runtime::Rect Px(int x, int y, int width, int height);
runtime::ControlSpec Row(runtime::ControlKind kind, const std::string& name, runtime::Rect rect,
                         const std::string& container = "");

}  // namespace desktop_test
