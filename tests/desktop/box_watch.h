// Message boxes and other dialogs as the user sees them, for tests of the real windows.
#pragma once

#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

namespace desktop_test {

// Each dialog of a kind is counted once it is on the screen and, a while later, brought to the
// front and answered with the keyboard, as the user would. A kind says which windows it watches,
// what it notes of one, and which keys answer it.
class DialogWatch {
 public:
  DialogWatch();
  virtual ~DialogWatch();
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

  std::chrono::milliseconds answerAfter{800};
  // The most dialogs of the kind on the screen at the same time.
  std::size_t mostAtOnce = 0;
  // When the last dialog was answered (monotonic time); 0 before the first.
  gint64 lastAnswered = 0;

 protected:
  virtual bool Watches(GtkWidget* window) const = 0;
  virtual void Seen(GtkWidget* window) = 0;
  // Once the dialog is in front.
  virtual void Answer() = 0;

 private:
  static gboolean Look(gpointer data);

  guint source_ = 0;
};

// The message boxes: answered with the Return key.
class BoxWatch : public DialogWatch {
 public:
  struct Box {
    std::string title;
    std::string text;
  };
  std::vector<Box> seen;

 private:
  bool Watches(GtkWidget* window) const override;
  void Seen(GtkWidget* window) override;
  void Answer() override;
};

}  // namespace desktop_test
