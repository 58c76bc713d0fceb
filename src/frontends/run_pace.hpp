// The pace at which the window and the terminal show a run. A cycle takes
// microseconds, so the plots of a run would flash by: each plot stands on
// the screen for at least a frame time before the run goes on. The front
// ends keep a few keys for this that the program itself never reads: F5
// pauses and resumes, F6 and F7 make the run slower and faster, F8 lets a
// paused run go on to its next plot. The headless front end has no pace.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/keyboard.hpp"

namespace flowsim {

using Seconds = std::chrono::duration<double>;

// About twenty plots a second, so that a run can be watched as it develops.
inline constexpr double kDefaultPaceSeconds = 0.05;
// The longest frame time a pace option may ask for.
inline constexpr double kLongestPaceSeconds = 60;

class RunPace {
 public:
  explicit RunPace(double seconds = kDefaultPaceSeconds) : frame_(seconds) {}

  // The front end's own keys, as the poll results of the keys typed. True
  // when `key` is one of them (it is then used here and the program never
  // sees it).
  bool take(const std::string& key) {
    if (key.size() != 2 || key[0] != '\0')
      return false;
    switch (static_cast<unsigned char>(key[1])) {
      case kF5:
        paused_ = !paused_;
        stepping_ = false;
        break;
      case kF6:
        slower();
        break;
      case kF7:
        faster();
        break;
      case kF8:  // pauses a running run at its next plot
        paused_ = true;
        stepping_ = true;
        break;
      default:
        return false;
    }
    ++changes_;
    return true;
  }

  // How long each plot stands at least; zero for full speed.
  Seconds frame() const { return frame_; }
  // The run waits at its next key test until F5 (or F8, or Esc).
  bool holds_the_run() const { return paused_ && !stepping_; }
  bool paused() const { return paused_; }
  // A plot was shown: a step (F8) ends there, so a paused run stops again.
  void plot_shown() {
    if (stepping_) {
      stepping_ = false;
      ++changes_;
    }
  }

  // The line of help that tells the keys and the pace in force.
  std::string help() const {
    const std::string pace = frame_.count() <= 0 ? "full speed" : "each plot " + seconds_text();
    if (paused_)
      return "PAUSED   F5 go on   F8 next plot   F6 slower   F7 faster   (" + pace + ")";
    return "F5 pause   F6 slower   F7 faster   F8 step   (" + pace + ")";
  }
  // Counts every change of the pace or the pause, so that the help is shown afresh.
  std::uint64_t changes() const { return changes_; }

 private:
  // Scan codes of F5 to F8.
  static constexpr int kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66;
  // F7 halves the frame time down to this, then runs at full speed; F6
  // doubles it up to the longest time, and from full speed comes back here.
  static constexpr double kShortest = 1.0 / 160;
  static constexpr double kLongest = 10;

  void slower() {
    if (frame_.count() <= 0)
      frame_ = Seconds(kShortest);
    else if (frame_.count() < kLongest)
      frame_ = Seconds(std::min(kLongest, frame_.count() * 2));
  }
  void faster() {
    if (frame_.count() / 2 < kShortest * 0.99)
      frame_ = Seconds(0);
    else
      frame_ /= 2;
  }
  std::string seconds_text() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", frame_.count());
    return text;
  }

  Seconds frame_;
  bool paused_ = false;
  bool stepping_ = false;  // F8: the paused run goes on to its next plot
  std::uint64_t changes_ = 0;
};

}  // namespace flowsim
