#include "frontends/window/square_wave.hpp"

#include <cmath>

namespace flowsim {
namespace {

// Sample counts are taken from the running end time of each part, so that
// rounding does not make a long tune drift from its written length.
std::size_t sample_at(double seconds, int rate) {
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

}  // namespace

std::vector<std::int16_t> square_wave(const std::vector<ToneNote>& notes, int rate,
                                      std::int16_t amplitude) {
  std::vector<std::int16_t> samples;
  double t = 0;
  for (const ToneNote& note : notes) {
    const std::size_t sound_begin = samples.size();
    t += note.sound > 0 ? note.sound : 0.0;
    const std::size_t sound_end = sample_at(t, rate);
    samples.resize(sound_end > sound_begin ? sound_end : sound_begin, 0);
    // A note above half the sample rate cannot be sampled; it stays silent.
    if (note.frequency > 0 && note.frequency * 2 < rate) {
      double phase = 0;  // in periods; each note starts at the rising edge
      const double step = note.frequency / rate;
      for (std::size_t i = sound_begin; i < samples.size(); ++i) {
        samples[i] = phase < 0.5 ? amplitude : static_cast<std::int16_t>(-amplitude);
        phase += step;
        if (phase >= 1.0)
          phase -= 1.0;
      }
    }
    t += note.silence > 0 ? note.silence : 0.0;
    const std::size_t silence_end = sample_at(t, rate);
    if (silence_end > samples.size())
      samples.resize(silence_end, 0);
  }
  return samples;
}

}  // namespace flowsim
