// The GTK main loop, and the end of the program.
#pragma once

#include "face_context.h"
#include "runtime/faces.h"

namespace desktop {

class GtkEventLoop final : public runtime::EventLoop {
 public:
  explicit GtkEventLoop(FaceContext& face) : face_(face) {}

  void Attach(runtime::Runtime& runtime) override { face_.Serve(runtime); }
  // Runs until the program ends; a termination signal ends it as the runtime's End does.
  void Run() override;
  // The windows go first, their web views with them, then the web engine; whatever of the
  // program's processes is left after a grace period is ended for good.
  [[noreturn]] void End() override;

 private:
  FaceContext& face_;
};

}  // namespace desktop
