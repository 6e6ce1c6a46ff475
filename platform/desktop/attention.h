// Calls for the user's attention while the program is in the background: a page that shows a
// notification makes its window ask the window manager for attention and raises the count on
// the program's launcher (com.canonical.Unity.LauncherEntry on the session bus), until a window
// of the program takes the focus.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

namespace desktop {

class DesktopWindow;
class FaceContext;

class Attention {
 public:
  // face: the program's windows (message boxes and menus stand above them).
  explicit Attention(const FaceContext& face) : face_(face) {}
  ~Attention();
  Attention(const Attention&) = delete;
  Attention& operator=(const Attention&) = delete;

  // A page in `view` called for the user. While no window of the program has the focus, the
  // view's window asks for attention and the launcher's count goes up.
  void Call(GtkWidget* view);
  // The user answered the page's call (activated its notification): the view's window comes
  // forward with the focus.
  void Answer(GtkWidget* view);
  // A window of the program took the focus: every request for attention and the count go.
  void Seen();

  // The desktop's launcher knows the program by its menu entry.
  static constexpr const char* kLauncherApp = "application://velvetden.desktop";
  static constexpr const char* kLauncherPath = "/com/canonical/unity/launcherentry/velvetden";
  static constexpr const char* kLauncherInterface = "com.canonical.Unity.LauncherEntry";

 private:
  bool ProgramFocused() const;
  // The program's window that holds a view, or nullptr.
  DesktopWindow* WindowOf(GtkWidget* view) const;
  void UpdateLauncher();

  const FaceContext& face_;
  std::int64_t count_ = 0;
  bool askedForAttention_ = false;
};

}  // namespace desktop
