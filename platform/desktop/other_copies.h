// Windows of other running copies of this program on the X display: their message boxes keep
// the focus and their place on top while this copy's windows come up.
#pragma once

#include <gtk/gtk.h>

namespace desktop {

// The window that is active now, when it belongs to another copy of this program (its class is
// this program's, its process another one); xid 0 when it does not.
struct OtherCopysWindow {
  unsigned long xid = 0;
  bool box = false;  // a dialog: a message box that waits for an answer
};
OtherCopysWindow ActiveWindowOfAnotherCopy(GtkWidget* widget);

// Asks the window manager to stack a shown toplevel right under another window.
void StackUnder(GtkWidget* toplevel, unsigned long sibling);

}  // namespace desktop
