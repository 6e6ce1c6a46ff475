// A form's layout as data: window settings, controls and menus in their creation state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/types.h"

namespace runtime {

// One control as created. Rows are listed in stacking order within their container, the first
// on top; labels and pictures are drawn on their container's surface, below its other controls.
struct ControlSpec {
  ControlKind kind = ControlKind::Label;
  std::string name;
  std::string container;  // "" = the window's client area; a menu's parent menu for menu items
  Rect rect{};            // twips
  std::string caption{};  // caption, or text for text and combo boxes
  bool visible = true;
  bool enabled = true;
  std::optional<Color> foreColor{};  // none: the system's colour
  std::optional<Color> backColor{};  // none: transparent (labels) or the system's colour
  std::optional<Font> font{};        // none: the window's font
  Align align = Align::Left;
  bool border = false;  // a single border line
  int tabIndex = -1;
  int interval = 0;  // timers, milliseconds
  std::vector<std::string> items{};
  ComboStyle comboStyle = ComboStyle::DropDownCombo;
  MousePointer pointer = MousePointer::Default;
  std::string picture{};  // resource file name beside the executable
  bool stretch = false;   // picture scaled to the control
  // What assistive technology calls the control where its caption does not say what it is for
  // (text boxes, combo boxes, web views, pictures, frames without a caption).
  std::string accessibleName{};
  // Web views: the page zoom that the user sets in any such view applies to this one too, and is
  // kept for the next start.
  bool followsZoom = false;
};

enum class WindowBorder {
  FixedSingle,  // title bar, not resizable
  FixedDialog,  // thin frame only; with controlBox false there is no title bar at all
};

enum class StartPosition { Manual, CenterScreen };

struct FormLayout {
  std::string className;
  std::string caption;
  int clientWidth = 0;  // twips
  int clientHeight = 0;
  WindowBorder border = WindowBorder::FixedSingle;
  bool controlBox = true;  // a system menu
  bool minButton = false;
  bool maxButton = false;
  bool showInTaskbar = true;
  StartPosition position = StartPosition::CenterScreen;
  Color backColor = colors::kBlack;
  std::string icon{};  // resource file name; empty: none
  Font font{};
  std::vector<ControlSpec> controls;
};

}  // namespace runtime
