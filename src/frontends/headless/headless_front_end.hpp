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
  HeadlessFrontEnd(KeyScript script, std::filesystem::path snapshot_dir);

  void poll(Machine&) override {}
  // Writes the snapshots that stand next in the script, then types its next
  // key. With no key left, or with a key tagged for a cycle still to come,
  // the program ends with status 3 and says which.
  void wait(Machine& machine) override;
  void pause(Machine&, std::chrono::milliseconds) override {}
  void play(Machine&, const std::vector<ToneNote>&) override {}
  void cycle_started(Machine& machine, int cycle) override;

  // Writes DIR/NAME.txt (the screen as text) and DIR/NAME.png (as seen), and
  // DIR/NAME-field.png (the field view at the size given below) when field
  // pictures were asked for and there are fields to show.
  void snapshot(const Machine& machine, const std::string& name) const;
  // Makes each snapshot write the field view too, width x height pixels.
  void write_field_pictures(int width, int height) {
    field_width_ = width;
    field_height_ = height;
  }

 private:
  // Types a key into the buffer, or puts a stroke beside it.
  static void type(Machine& machine, const ScriptItem& item);

  int field_width_ = 0;
  int field_height_ = 0;
  KeyScript script_;
  std::optional<int> last_cycle_;  // the cycle that started last, for the report
  std::filesystem::path snapshot_dir_;
};

}  // namespace flowsim
