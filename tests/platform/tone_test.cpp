/*
 * Checks that a tune string becomes a list of notes with frequencies in hertz and sounding and
 * silent times in seconds.
 */
#include "platform/tone.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace flowsim {
namespace {

TEST(ParseTune, TheTickIsAShortStaccatoLowA) {
  const auto notes = parse_tune("O0 MS L64 T255 A");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].frequency, 55.0, 1e-9);  // the A three octaves below 440 Hz
  // A whole note is four beats of 60/255 s, so a 64th lasts about 0.0147 s.
  const double length = 4.0 * 60.0 / 255.0 / 64.0;
  EXPECT_NEAR(notes[0].sound, 0.75 * length, 1e-12);
  EXPECT_NEAR(notes[0].silence, 0.25 * length, 1e-12);
}

TEST(ParseTune, LengthsDotsSharpsOctavesAndRests) {
  const auto notes = parse_tune("T120 L4 ML O3 A C#8 > A. P2 N46");
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_NEAR(notes[0].frequency, 440.0, 1e-9);
  EXPECT_NEAR(notes[0].sound, 0.5, 1e-12);
  // C lies 9 semitones below A in the same octave; the sharp makes it 8.
  EXPECT_NEAR(notes[1].frequency, 440.0 * std::pow(2.0, -8.0 / 12.0), 1e-9);
  EXPECT_NEAR(notes[1].sound, 0.25, 1e-12);
  EXPECT_NEAR(notes[2].frequency, 880.0, 1e-9);
  EXPECT_NEAR(notes[2].sound, 0.75, 1e-12);
  EXPECT_EQ(notes[3].frequency, 0.0);
  EXPECT_NEAR(notes[3].silence, 1.0, 1e-12);
  EXPECT_NEAR(notes[4].frequency, 440.0, 1e-9);
}

}  // namespace
}  // namespace flowsim
