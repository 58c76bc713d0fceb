// Tunes as the sound of a PC speaker: square waves, one note after another.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/tone.hpp"

namespace flowsim {

// Mono 16-bit samples at `rate` per second: each note's sounding part as a
// square wave of its frequency at +-amplitude (a rest as silence), then its
// silent part.
std::vector<std::int16_t> square_wave(const std::vector<ToneNote>& notes, int rate,
                                      std::int16_t amplitude);

}  // namespace flowsim
