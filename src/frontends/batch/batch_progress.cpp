#include "frontends/batch/batch_progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/text.hpp"
#include "export/number_text.hpp"
#include "solver/pressure_iteration.hpp"

namespace flowsim {
namespace {

using namespace std::chrono_literals;

// The bar is redrawn at most this often; a line goes to a log this often.
constexpr auto kBarInterval = 200ms;
constexpr auto kLineInterval = 5s;
constexpr int kBarWidth = 24;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// TIME and TWFIN as they are held, to the last digit that matters.
std::string time_text(Real value) {
  return real_text(value);
}

// A duration in seconds as M:SS, or H:MM:SS from an hour on.
std::string clock_time(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0)
    return "?";
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

double seconds_between(BatchProgress::Clock::time_point a, BatchProgress::Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

BatchProgress::BatchProgress(std::ostream& out, bool terminal)
    : out_(out), terminal_(terminal), start_(Clock::now()), shown_(start_) {}

std::string BatchProgress::status(const SimulationState& s, Real time, long cycles,
                                  Clock::time_point now) const {
  const double elapsed = seconds_between(start_, now);
  const double rate = elapsed > 0 ? cycles / elapsed : 0;
  // The cycles still to go at this time step, at the rate so far.
  const double to_go = (Wide{s.TWFIN} - Wide{time}) / Wide{s.DELT};
  const double left = rate > 0 ? std::max(to_go, 0.0) / rate : NAN;
  return "TIME " + time_text(time) + " / " + time_text(s.TWFIN) + "  " + number(std::round(rate)) +
         " cycles/s  ITER " + std::to_string(s.ITER) + "  " + clock_time(left) + " left";
}

void BatchProgress::update(const SimulationState& s, long cycles) {
  largest_iter_ = std::max(largest_iter_, s.ITER);
  // A cycle at the iteration limit holds a placeholder TIME: the summary tells.
  if (s.NOCONV == 1 && s.TIME == kTimeAtLimit)
    return;
  const Clock::time_point now = Clock::now();
  if (now - shown_ < (terminal_ ? Clock::duration(kBarInterval) : Clock::duration(kLineInterval)))
    return;
  shown_ = now;
  if (terminal_)
    draw_bar(s, s.TIME, cycles, now);
  else
    out_ << "flowsim: cycle " << cycles << ", " << status(s, s.TIME, cycles, now) << std::endl;
}

void BatchProgress::draw_bar(const SimulationState& s, Real time, long cycles,
                             Clock::time_point now) {
  const double done = s.TWFIN > 0 ? std::clamp(Wide{time} / Wide{s.TWFIN}, Wide{0}, Wide{1}) : 1.0;
  const int filled = static_cast<int>(done * kBarWidth);
  // Carriage return and erase to the end of the line: the bar is redrawn in place.
  out_ << "\r\x1b[K[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
       << std::lround(done * 100) << "%  " << status(s, time, cycles, now) << std::flush;
  bar_drawn_ = true;
}

void BatchProgress::note(const std::string& line) {
  if (bar_drawn_)
    out_ << "\r\x1b[K";
  bar_drawn_ = false;
  out_ << shown_text(line) << std::endl;
}

double BatchProgress::seconds() const {
  return seconds_between(start_, Clock::now());
}

void BatchProgress::finish(const SimulationState& s, long cycles, std::optional<Real> limit_after) {
  largest_iter_ = std::max(largest_iter_, s.ITER);
  const Clock::time_point now = Clock::now();
  if (bar_drawn_) {
    draw_bar(s, limit_after.value_or(s.TIME), cycles, now);
    out_ << "\n";
  }
  bar_drawn_ = false;
  const double wall = seconds_between(start_, now);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", wall);
  // The cycle that reached the limit did not end, so the time shown is that
  // of the one before it; after a first cycle at the limit there is none.
  std::string reached;
  if (!limit_after)
    reached = "TIME " + time_text(s.TIME);
  else if (cycles > 1)
    reached = "TIME " + time_text(*limit_after) +
              " at the last completed cycle, stopped at the iteration limit";
  else
    reached = "stopped at the iteration limit";
  out_ << "flowsim: " << (name_.empty() ? std::string() : shown_text(name_) + ": ") << cycles
       << " cycles, " << reached << ", largest ITER " << largest_iter_ << ", wall time "
       << (wall < 60 ? std::string(seconds) : clock_time(wall)) << std::endl;
}

}  // namespace flowsim
