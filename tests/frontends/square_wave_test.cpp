#include "frontends/window/square_wave.hpp"

#include <gtest/gtest.h>

namespace flowsim {
namespace {

int rising_edges(const std::vector<std::int16_t>& s, std::size_t begin, std::size_t end) {
  int n = 0;
  for (std::size_t i = begin + 1; i < end; ++i)
    if (s[i - 1] <= 0 && s[i] > 0)
      ++n;
  return n;
}

TEST(SquareWave, NotesSoundAtTheirFrequencyThenFallSilent) {
  constexpr int kRate = 8000;
  // One second of 440 Hz sounding for 3/4 of it, then a half-second rest.
  const std::vector<ToneNote> notes = {{440.0, 0.75, 0.25}, {0.0, 0.0, 0.5}};
  const auto s = square_wave(notes, kRate, 1000);
  ASSERT_EQ(s.size(), std::size_t{kRate * 3 / 2});
  // 0.75 s of 440 Hz: 330 periods, each starting with a rising edge.
  EXPECT_NEAR(rising_edges(s, 0, kRate * 3 / 4), 330, 1);
  for (std::size_t i = 0; i < kRate * 3 / 4; ++i)
    ASSERT_TRUE(s[i] == 1000 || s[i] == -1000) << i;
  for (std::size_t i = kRate * 3 / 4; i < s.size(); ++i)
    ASSERT_EQ(s[i], 0) << i;
}

TEST(SquareWave, ShortNotesKeepTheTunesLengthWithoutDrift) {
  // The tick tune's A of octave 0 at 1/64 and tempo 255, many times over:
  // rounding each note's samples on its own would drift from the total.
  const std::vector<ToneNote> tick = parse_tune("O0 MS L64 T255 A");
  ASSERT_EQ(tick.size(), 1u);
  std::vector<ToneNote> many(100, tick[0]);
  const auto s = square_wave(many, 44100, 100);
  const double seconds = 100 * (tick[0].sound + tick[0].silence);
  EXPECT_NEAR(static_cast<double>(s.size()), seconds * 44100, 1.0);
}

TEST(SquareWave, FrequenciesTheRateCannotCarryStaySilent) {
  const auto s = square_wave({{30000.0, 0.01, 0.0}}, 44100, 1000);
  ASSERT_EQ(s.size(), 441u);
  for (std::int16_t v : s)
    ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace flowsim
