// Inside the desktop face: how MakeSlot and MakePeer make the slot and peer of each kind of
// control, and what the files of the kinds share.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "runtime/controls.h"
#include "widgets/control_slots.h"

namespace desktop {

class DesktopWindow;

std::unique_ptr<Slot> MakeFrameSlot(DesktopWindow& window, runtime::Control& control);
std::unique_ptr<Slot> MakeLabelSlot(DesktopWindow& window, runtime::Control& control);
std::unique_ptr<Slot> MakeImageSlot(DesktopWindow& window, runtime::Control& control);
std::unique_ptr<Slot> MakeProgressSlot(DesktopWindow& window, runtime::Control& control);
std::unique_ptr<Slot> MakeTextBoxSlot(DesktopWindow& window, runtime::Control& control);
std::unique_ptr<Slot> MakeButtonSlot(DesktopWindow& window, runtime::Control& control);
std::unique_ptr<Slot> MakeComboSlot(DesktopWindow& window, runtime::ComboBox& combo);
std::unique_ptr<Slot> MakeWebSlot(DesktopWindow& window, runtime::Control& control);

// The peer of a web view's slot, through which the model also navigates; nullptr for a slot of
// any other kind.
std::unique_ptr<runtime::ControlPeer> MakeWebPeer(Slot& slot);

// The slot that a signal handler was connected for (Slot::Connect passes it as the data).
template <class T>
T* Self(gpointer data) {
  return static_cast<T*>(data);
}

}  // namespace desktop
