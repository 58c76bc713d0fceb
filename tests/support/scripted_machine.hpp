// A Machine driven by a key script in memory, for tests of the system's
// screens: the headless front end with its snapshots in a scratch folder.
#pragma once

#include <memory>
#include <string_view>

#include "frontends/headless/headless_front_end.hpp"
#include "platform/font.hpp"
#include "platform/machine.hpp"
#include "support/test_support.hpp"

namespace flowsim::testing {

// The console font, loaded once for all tests of a program.
const Font& test_font();

class ScriptedMachine {
 public:
  explicit ScriptedMachine(std::string_view script)
      : front_end_(KeyScript::from_text(std::string(script)), dir_.path()),
        machine_(front_end_, test_font(), dir_ / "PRINTER.TXT") {}

  Machine& operator*() { return machine_; }
  Machine* operator->() { return &machine_; }
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  HeadlessFrontEnd front_end_;
  Machine machine_;
};

}  // namespace flowsim::testing
