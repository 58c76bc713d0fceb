// Music-macro notation: a string of commands that set the octave, length,
// tempo and articulation, and notes that sound with them.
#include "platform/tone.hpp"

#include <cctype>
#include <cmath>

namespace flowsim {
namespace {

class TuneParser {
 public:
  explicit TuneParser(std::string_view text) : text_(text) {}

  std::vector<ToneNote> parse() {
    while (pos_ < text_.size()) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
      switch (c) {
        case 'O':
          octave_ = clamp(number(octave_), 0, 6);
          break;
        case 'L':
          length_ = clamp(number(length_), 1, 64);
          break;
        case 'T':
          tempo_ = clamp(number(tempo_), 32, 255);
          break;
        case '>':
          octave_ = clamp(octave_ + 1, 0, 6);
          break;
        case '<':
          octave_ = clamp(octave_ - 1, 0, 6);
          break;
        case 'M':
          articulation();
          break;
        case 'P':
        case 'R':
          rest(clamp(number(length_), 1, 64));
          break;
        case 'N': {
          const int n = clamp(number(0), 0, 84);
          if (n == 0)
            rest(length_);
          else
            note(n, length_);
          break;
        }
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
          named_note(c);
          break;
        default:
          break;  // blanks and anything unknown are passed over
      }
    }
    return std::move(notes_);
  }

 private:
  static int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

  int number(int fallback) {
    if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_])))
      return fallback;
    long v = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      v = v * 10 + (text_[pos_++] - '0');
      if (v > 100000)
        v = 100000;
    }
    return static_cast<int>(v);
  }

  int dots() {
    int n = 0;
    while (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      ++n;
    }
    return n;
  }

  void articulation() {
    if (pos_ >= text_.size())
      return;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
    if (c == 'S')
      fraction_ = 0.75;
    if (c == 'N')
      fraction_ = 0.875;
    if (c == 'L')
      fraction_ = 1.0;
    // MF and MB (foreground and background play) change nothing here.
  }

  double seconds(int length, int dot_count) const {
    double s = 4.0 * 60.0 / tempo_ / length;  // a whole note is four quarter notes
    for (int i = 0; i < dot_count; ++i)
      s *= 1.5;
    return s;
  }

  void rest(int length) { notes_.push_back({0.0, 0.0, seconds(length, dots())}); }

  void note(int n, int length) {
    const double total = seconds(length, dots());
    // Note 1 is the C of octave 0 and note 46 the A of octave 3 at 440 Hz;
    // twelve equal steps an octave.
    const double frequency = 440.0 * std::pow(2.0, (clamp(n, 1, 84) - 46) / 12.0);
    notes_.push_back({frequency, total * fraction_, total * (1.0 - fraction_)});
  }

  void named_note(char letter) {
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int semitone = kSemitone[letter - 'A'];
    if (pos_ < text_.size() && (text_[pos_] == '#' || text_[pos_] == '+')) {
      ++semitone;
      ++pos_;
    } else if (pos_ < text_.size() && text_[pos_] == '-') {
      --semitone;
      ++pos_;
    }
    const int length = clamp(number(length_), 1, 64);
    note(octave_ * 12 + semitone + 1, length);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int octave_ = 4;
  int length_ = 4;
  int tempo_ = 120;
  double fraction_ = 0.875;
  std::vector<ToneNote> notes_;
};

}  // namespace

std::vector<ToneNote> parse_tune(std::string_view mml) {
  return TuneParser(mml).parse();
}

}  // namespace flowsim
