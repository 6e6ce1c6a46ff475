// Value types shared by the form runtime, its layouts and its two faces.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace runtime {

// The window system's colour value: 0x00BBGGRR.
using Color = std::uint32_t;

namespace colors {
inline constexpr Color kBlack = 0x000000;
inline constexpr Color kWhite = 0xFFFFFF;
inline constexpr Color kBlue = 0xFF0000;
inline constexpr Color kRed = 0x0000FF;
inline constexpr Color kDarkRed = 0x0000C0;
inline constexpr Color kYellow = 0x00FFFF;
inline constexpr Color kOrange = 0x0080FF;
inline constexpr Color kTangerine = 0x0082FF;  // a shade lighter than kOrange
inline constexpr Color kPaleCyan = 0xFFFFC0;
inline constexpr Color kSilver = 0xC0C0C0;
inline constexpr Color kNavy = 0x800000;
inline constexpr Color kOlive = 0x00C0C0;
inline constexpr Color kGrey = 0x808080;
inline constexpr Color kLightGrey = 0xE0E0E0;
}  // namespace colors

inline constexpr int Red(Color c) {
  return static_cast<int>(c & 0xFF);
}
inline constexpr int Green(Color c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
inline constexpr int Blue(Color c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

struct Font {
  std::string face = "MS Sans Serif";
  double points = 8.25;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const Font&) const = default;
};

// Position and size in twips, relative to the control's container.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

enum class ControlKind {
  Frame,
  Label,
  TextBox,
  ComboBox,
  CommandButton,
  Image,
  ProgressBar,
  Timer,
  WebBrowser,
  Menu,
};

enum class Align { Left, Center, Right };
enum class MousePointer { Default, Cross };
enum class ComboStyle { DropDownCombo, Simple, DropDownList };

// Mouse button codes and shift-state bits as handlers receive them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

struct MouseArgs {
  int Button = 0;
  int Shift = 0;
  float X = 0;  // twips, in the control
  float Y = 0;
};

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using Millis = std::chrono::milliseconds;

}  // namespace runtime
