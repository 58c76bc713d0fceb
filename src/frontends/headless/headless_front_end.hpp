// The headless front end: keys come from a key script, the screen is written
// to files on request, pauses and tunes take no time.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "frontends/headless/key_script.hpp"
#include "platform/machine.hpp"

namespace flowsim {

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(std::vector<ScriptItem> script, std::filesystem::path snapshot_dir);

  void poll(Machine&) override {}
  // Writes the snapshots that stand next in the script, then types its next
  // key. With no key left, or with a key tagged for a cycle still to come,
  // the program ends with status 3 and says which.
  void wait(Machine& machine) override;
  void pause(Machine&, std::chrono::milliseconds) override {}
  void play(Machine&, const std::vector<ToneNote>&) override {}
  void cycle_started(Machine& machine, int cycle) override;

  // Writes DIR/NAME.txt (the screen as text) and DIR/NAME.png (as seen).
  void snapshot(const Machine& machine, const std::string& name) const;

 private:
  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  std::optional<int> last_cycle_;  // the cycle that started last, for the report
  std::filesystem::path snapshot_dir_;
};

}  // namespace flowsim
