// The runtime's window system on GTK: a window per loaded form, message boxes, popup menus and
// the screen.
#pragma once

#include <memory>
#include <string>

#include "face_context.h"
#include "runtime/faces.h"

namespace desktop {

class GtkWindowSystem final : public runtime::WindowSystem {
 public:
  explicit GtkWindowSystem(FaceContext& face) : face_(face) {}

  std::unique_ptr<runtime::WindowPeer> CreateWindow(runtime::Form& form) override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  runtime::MenuItem* PopupMenu(runtime::Form& form, runtime::MenuItem& menu) override;
  runtime::ScreenMetrics Screen() override;

 private:
  FaceContext& face_;
};

}  // namespace desktop
