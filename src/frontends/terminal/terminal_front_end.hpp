// The terminal front end: the virtual screen drawn with curses in a terminal
// of at least 80x25, the keyboard from the terminal's input, the bell as the
// terminal's bell.
#pragma once

#include <chrono>
#include <memory>

#include "frontends/run_pace.hpp"
#include "platform/machine.hpp"

namespace flowsim {

struct TerminalOptions {
  // The least time that each plot of a run stands on the screen, in seconds;
  // 0 for full speed.
  double pace = kDefaultPaceSeconds;
  // The field view shown from the start where the terminal can show it.
  bool field_view = false;
};

class TerminalFrontEnd : public FrontEnd {
 public:
  // Takes over the terminal on standard input and output. Throws
  // FrontEndUnavailable with the reason when they are not a terminal, when
  // curses cannot use it, or when it is smaller than 80 columns by 25 rows.
  // F5 to F8 are the terminal front end's own (pause, slower, faster, step);
  // a terminal of 26 rows or more tells them in a line below the screen.
  explicit TerminalFrontEnd(const TerminalOptions& options = {});
  // Gives the terminal back as it was.
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void poll(Machine& machine) override;
  // Sleeps until a key is typed or about 40 ms have passed, presenting the
  // screen meanwhile.
  void wait(Machine& machine) override;
  void pause(Machine& machine, std::chrono::milliseconds length) override;
  // A terminal has only its bell: a note that sounds a tenth of a second or
  // longer rings it; shorter ones (the tick of a held plot, many a second)
  // pass in silence. Either way the notes take their time.
  void play(Machine& machine, const std::vector<ToneNote>& notes) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace flowsim
