// Twips to screen pixels, at the 96 dots per inch the layouts were drawn for.
#pragma once

#include <cmath>

#include "runtime/types.h"

namespace desktop {

inline constexpr int kTwipsPerPixel = 15;

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(double px, double py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
  bool operator==(const PixelRect&) const = default;
};

inline int Pixels(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

inline PixelRect Pixels(const runtime::Rect& r) {
  return {Pixels(r.left), Pixels(r.top), Pixels(r.width), Pixels(r.height)};
}

inline float Twips(double pixels) {
  return static_cast<float>(pixels * kTwipsPerPixel);
}

}  // namespace desktop
