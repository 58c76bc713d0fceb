// Tunes in music-macro notation.
//
// Understood: the notes A to G with # or + (sharp) and - (flat) and an
// optional length, P or R (a rest) with a length, N (a note by number), O (octave 0..6),
// < and >, L (length 1..64, where 4 is a quarter note), T (tempo 32..255 quarter
// notes a minute), MS (staccato, 3/4 of the length sounds), MN (normal, 7/8)
// and ML (legato, all of it), MF and MB, and dots after a note. Each octave starts at C; octave 3
// starts at middle C, so its A is 440 Hz.
#pragma once

#include <string_view>
#include <vector>

namespace flowsim {

struct ToneNote {
  double frequency;  // Hz; 0 for a rest
  double sound;      // seconds the note sounds
  double silence;    // seconds of silence after it
};

std::vector<ToneNote> parse_tune(std::string_view mml);

}  // namespace flowsim
