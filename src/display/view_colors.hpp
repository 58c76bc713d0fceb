// The colours of the field view's own parts, which its strip chart shares:
// a dark background, light text, and the frames around the map and panels.
#pragma once

#include "platform/palette.hpp"

namespace flowsim {

inline constexpr Rgb kViewBackground{24, 24, 28};
inline constexpr Rgb kViewText{230, 230, 230};
inline constexpr Rgb kViewDimText{150, 150, 160};
inline constexpr Rgb kViewFrame{200, 200, 200};
inline constexpr Rgb kViewCue{255, 214, 90};  // what the program waits for

}  // namespace flowsim
