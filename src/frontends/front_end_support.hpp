// What the window and the terminal front ends share: the error that says a
// front end cannot run here, the pacing of screen updates with the cursor's
// blink, and the stop signals that end the program at its next key read.
#pragma once

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "frontends/run_pace.hpp"
#include "platform/keyboard.hpp"
#include "platform/machine.hpp"
#include "platform/screen.hpp"
#include "platform/tone.hpp"

namespace flowsim {

// Thrown by a front end's constructor when it cannot run here (no display, no
// terminal, a terminal too small); the message says why, in the user's words.
class FrontEndUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using SteadyClock = std::chrono::steady_clock;

// How long the notes take, sounding and silent parts together.
inline std::chrono::milliseconds tune_length(const std::vector<ToneNote>& notes) {
  double seconds = 0;
  for (const ToneNote& note : notes)
    seconds += (note.sound > 0 ? note.sound : 0.0) + (note.silence > 0 ? note.silence : 0.0);
  return std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

// The cursor blinks like a PC's: about 267 ms shown, 267 ms hidden.
inline bool cursor_blink_on(SteadyClock::time_point now) {
  constexpr auto kHalfPeriod = std::chrono::milliseconds(267);
  return (now.time_since_epoch() / kHalfPeriod) % 2 == 0;
}

// The time until the cursor's blink phase next turns.
inline std::chrono::milliseconds until_blink_turns(SteadyClock::time_point now) {
  constexpr auto kHalfPeriod = std::chrono::milliseconds(267);
  const auto into = now.time_since_epoch() % kHalfPeriod;
  return std::chrono::ceil<std::chrono::milliseconds>(kHalfPeriod - into);
}

// Keys a person types while the run computes. A cycle takes microseconds, so
// a key pressed while a plot stands on the screen would almost always land in
// a cycle that does not plot, whose key test drops every key but Esc: the
// options key would work only by chance. So while the run goes on (from a
// read that does not wait to the next waiting read, pauses of the run
// included) Esc goes into the keyboard at once, and any other key is held
// until the first read after a new picture was started (a plot starts with a
// mode set; its options read is the next read), as if typed while that plot's
// cycle computed; of several, the latest counts. A listing only clears and
// writes the picture that stands, so a key typed before or during it waits on
// for the next plot instead of going to the next cycle's key test, which would
// drop it. A key still held when the program next waits goes to that read, as
// a key typed in the run's last cycle would. Keys typed at a wait go in directly.
//
// While a plot is held on the screen for its frame time, the run stands in
// that plot's options read, which would take an Esc and drop it; an Esc typed
// then is kept for the key test that follows, so that Esc always stops the run.
class RunTypeahead {
 public:
  // A key from the native input; `running` while the run goes on.
  void typed(Keyboard& keyboard, std::string key, bool running) {
    if (!running) {
      keyboard.push(std::move(key));
    } else if (key == std::string(1, keys::kEsc)) {
      if (holding_plot_)
        esc_held_ = true;
      else
        keyboard.push(std::move(key));
    } else if (keys::is_live_key(key)) {
      keyboard.push(std::move(key));  // for the cycle's key test, which applies it
    } else {
      held_ = std::move(key);
    }
  }
  // Whether the read now made is the first after a new picture was started:
  // a plot's options read.
  bool plot_read(const Screen& screen) const { return screen.mode_sets() != seen_pictures_; }
  // Between the start and the end of a plot's hold.
  void holding_plot(bool holding) { holding_plot_ = holding; }
  // At every read that does not wait, after the native input was taken.
  void at_run_read(Keyboard& keyboard, const Screen& screen) {
    if (plot_read(screen)) {
      if (!held_.empty())
        keyboard.push(std::move(held_));
      held_.clear();
    } else if (esc_held_) {
      keyboard.push(std::string(1, keys::kEsc));
      esc_held_ = false;
    }
    seen_pictures_ = screen.mode_sets();
  }
  // At a waiting read: the run is over for now.
  void at_wait(Keyboard& keyboard) {
    if (esc_held_)
      keyboard.push(std::string(1, keys::kEsc));
    esc_held_ = false;
    if (!held_.empty())
      keyboard.push(std::move(held_));
    held_.clear();
  }

 private:
  std::string held_;
  bool holding_plot_ = false;
  bool esc_held_ = false;  // typed while a plot was held
  std::uint64_t seen_pictures_ = 0;
};

// The reads of the two interactive front ends, alike in both. `Impl` holds
// last_pump, running, typeahead, pace, pacer, and pump(Machine&), present_if_due(const
// Screen&, time_point), present_if_stale(const Screen&, time_point) and
// idle_until(Machine&, time_point, bool until_key), whose pump passes the
// front end's own keys to the pace and the others, with `running`, to the
// typeahead.
namespace interactive {

// Native input is taken this often at most while the run goes on, so that
// asking for it does not slow the solver; a wait asks again this often.
inline constexpr std::chrono::milliseconds kPumpInterval{5};
inline constexpr std::chrono::milliseconds kWaitSlice{40};

// A plot's options read: the plot is shown as soon as the front end may
// present again (so that a frame time shorter than the present interval
// still shows every plot) and stands for the frame time (which F6 and F7 may
// change meanwhile) before the run goes on.
template <class Impl>
void hold_plot(Impl& impl, Machine& machine) {
  impl.pace.plot_shown();
  if (impl.pace.frame().count() <= 0)
    return;
  const auto now = SteadyClock::now();
  impl.idle_until(machine, now + impl.pacer.until_allowed(now), false);
  const auto shown = SteadyClock::now();
  impl.present_if_stale(machine.screen, shown);
  impl.typeahead.holding_plot(true);
  for (auto now = shown; now - shown < impl.pace.frame(); now = SteadyClock::now()) {
    const auto end = shown + std::chrono::ceil<std::chrono::milliseconds>(impl.pace.frame());
    impl.idle_until(machine, std::min(end, now + kWaitSlice), false);
  }
  impl.typeahead.holding_plot(false);
}

// A paused run waits at its key test until F5 or F8, or until an Esc is in
// the keyboard for the key test to take.
template <class Impl>
void wait_while_paused(Impl& impl, Machine& machine) {
  while (impl.pace.holds_the_run() && machine.keyboard.empty())
    impl.idle_until(machine, SteadyClock::now() + kWaitSlice, true);
}

// A read that does not wait: native input at most every pump interval, keys
// typed during the run handed over at the next plot, each plot held for the
// frame time, a paused run held at its key test, the screen presented when due.
template <class Impl>
void poll(Impl& impl, Machine& machine) {
  impl.running = true;
  if (SteadyClock::now() - impl.last_pump >= kPumpInterval)
    impl.pump(machine);
  if (impl.typeahead.plot_read(machine.screen))
    hold_plot(impl, machine);
  else
    wait_while_paused(impl, machine);
  impl.typeahead.at_run_read(machine.keyboard, machine.screen);
  impl.present_if_due(machine.screen, SteadyClock::now());
}

// The program waits for a key: sleep in the native event wait until one
// comes or a wait slice has passed.
template <class Impl>
void wait(Impl& impl, Machine& machine) {
  impl.running = false;
  impl.typeahead.at_wait(machine.keyboard);
  impl.idle_until(machine, SteadyClock::now() + kWaitSlice, true);
}

template <class Impl>
void pause(Impl& impl, Machine& machine, std::chrono::milliseconds length) {
  impl.idle_until(machine, SteadyClock::now() + length, false);
}

}  // namespace interactive

// Decides when a front end presents the screen: only when the picture differs
// from the one last shown (the screen's change count or the cursor's blink
// phase moved), and never more often than once an interval, so that a solver
// that redraws in a tight loop does not spend its time drawing.
class PresentPacer {
 public:
  explicit PresentPacer(std::chrono::milliseconds interval) : interval_(interval) {}

  // The picture differs from the one shown (or nothing was shown yet).
  bool stale(std::uint64_t changes, bool cursor_on) const {
    return !shown_ || changes != changes_ || cursor_on != cursor_on_;
  }
  // Stale, and the last present is at least one interval old.
  bool due(std::uint64_t changes, bool cursor_on, SteadyClock::time_point now) const {
    return stale(changes, cursor_on) && now - last_ >= interval_;
  }
  // How long until a present may be made (zero when it may be made now).
  std::chrono::milliseconds until_allowed(SteadyClock::time_point now) const {
    const auto left = interval_ - (now - last_);
    return left <= SteadyClock::duration::zero()
               ? std::chrono::milliseconds(0)
               : std::chrono::ceil<std::chrono::milliseconds>(left);
  }
  void presented(std::uint64_t changes, bool cursor_on, SteadyClock::time_point now) {
    shown_ = true;
    changes_ = changes;
    cursor_on_ = cursor_on;
    last_ = now;
  }
  // Forgets what was shown, so that the next present is made (after an
  // expose, a resize, a mode change of the front end).
  void invalidate() { shown_ = false; }

 private:
  std::chrono::milliseconds interval_;
  bool shown_ = false;
  std::uint64_t changes_ = 0;
  bool cursor_on_ = false;
  SteadyClock::time_point last_{};
};

// Interrupt, terminate and hang-up end the program cleanly: the handler only
// notes the signal, and the front end throws ProgramExit at its next key read
// (every cycle polls, every wait wakes within tens of milliseconds), so that
// the screen or the terminal is put back by the ordinary way out. A second
// signal before that read means the program is stuck in a long computation:
// the front end's emergency restore (async-signal-safe) runs and the process
// ends at once.
namespace stop_signal {

inline volatile std::sig_atomic_t g_pending = 0;
inline void (*volatile g_emergency_restore)() = nullptr;

inline void on_signal(int sig) {
  if (g_pending != 0) {
    if (g_emergency_restore != nullptr)
      g_emergency_restore();
    ::_exit(128 + sig);
  }
  g_pending = sig;
}

inline void install() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in select/poll returns at once with EINTR.
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    sigaction(sig, &action, nullptr);
}

inline void uninstall() {
  g_emergency_restore = nullptr;
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    std::signal(sig, SIG_DFL);
}

// Ends the program (status 128 + the signal's number, as a shell reports a
// process ended by that signal) when a stop signal has come.
inline void act_on_pending() {
  const int sig = g_pending;
  if (sig == 0)
    return;
  g_pending = 0;
  throw ProgramExit{128 + sig, ""};
}

}  // namespace stop_signal

}  // namespace flowsim
