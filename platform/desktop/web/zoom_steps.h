// The page zoom's levels, in percent: the steps the keys and the wheel go through, and the level
// as the settings file keeps it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace desktop::zoom {

inline constexpr int kDefault = 100;
inline constexpr std::array<int, 12> kSteps = {50,  67,  80,  90,  100, 110,
                                               125, 150, 175, 200, 250, 300};

// The next step above and below a level; the first and the last step stay where they are. A
// level between two steps (written into the file by hand) goes to the step in that direction.
int In(int percent);
int Out(int percent);

// The level as it is kept: a whole number of percent within the steps' range. nullopt for any
// other text.
std::optional<int> Parse(std::string_view text);
std::string Format(int percent);

}  // namespace desktop::zoom
