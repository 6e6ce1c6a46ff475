// Message boxes as the user sees them, for tests of the real windows.
#pragma once

#include <glib.h>

#include <chrono>
#include <string>
#include <vector>

namespace desktop_test {

// Each message box is counted once it is on the screen and, a while later, closed with the
// Return key, as the user would.
class BoxWatch {
 public:
  struct Box {
    std::string title;
    std::string text;
  };

  BoxWatch();
  ~BoxWatch();
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

  std::vector<Box> seen;
  std::chrono::milliseconds answerAfter{800};
  // The most boxes on the screen at the same time.
  std::size_t mostAtOnce = 0;
  // When the last box was answered (monotonic time); 0 before the first.
  gint64 lastAnswered = 0;

 private:
  static gboolean Look(gpointer data);

  guint source_ = 0;
};

}  // namespace desktop_test
