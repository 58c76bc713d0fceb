// What the display tests share: a virtual PC with a front end that the test
// drives, a simulation state of a given grid, and golden files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/plot.hpp"
#include "platform/font.hpp"
#include "platform/machine.hpp"
#include "solver/state.hpp"
#include "support/test_support.hpp"

namespace flowsim::testing {

// Keys for the waiting reads come from `waiting_keys`, one per read; tunes and
// pauses are recorded, not sounded. A waiting loop that the test never ends
// fails instead of hanging.
class TestFrontEnd : public FrontEnd {
 public:
  std::deque<std::string> waiting_keys;
  int waits = 0;
  std::vector<std::vector<ToneNote>> tunes;
  std::chrono::milliseconds paused{0};
  int pauses = 0;

  void poll(Machine&) override {}
  void wait(Machine& machine) override {
    if (++waits > 1000)
      throw std::runtime_error("a waiting loop never ended");
    if (!waiting_keys.empty()) {
      machine.keyboard.push(waiting_keys.front());
      waiting_keys.pop_front();
    }
  }
  void pause(Machine&, std::chrono::milliseconds length) override {
    paused += length;
    ++pauses;
  }
  void play(Machine&, const std::vector<ToneNote>& notes) override { tunes.push_back(notes); }
};

// A grid of IBAR x JBAR cells of DELX x DELY after the derived-constant pass
// and the plot geometry, with the field at rest.
inline SimulationState make_state(Real IBAR, Real JBAR, Real DELX = 1, Real DELY = 1,
                                  Real VELMX = 1, Real CF = 1000) {
  SimulationState s;
  s.IBAR = IBAR;
  s.JBAR = JBAR;
  s.DELX = DELX;
  s.DELY = DELY;
  s.VELMX = VELMX;
  s.CF = CF;
  s.DELT = 1;
  s.OMG = 1;
  s.PLTDT = 1;
  s.PRTDT = 1;
  s.HDCPY = "N";
  derived_constant_pass(s);
  return s;
}

// The virtual PC in a scratch folder, with its printer file there.
struct DisplayBench {
  ScratchDir dir;
  Font font = Font::load_default();
  TestFrontEnd front_end;
  Machine machine{front_end, font, dir / "PRINTER.TXT"};
  DisplayState display;

  std::string printed() const {
    return std::filesystem::exists(dir / "PRINTER.TXT") ? read_file(dir / "PRINTER.TXT") : "";
  }
};

// Runs the test's body in another working folder and comes back.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// Compares `actual` with tests/display/golden/NAME. With FLOWSIM_UPDATE_GOLDEN=1
// in the environment the file is written instead, to be inspected and committed.
inline void expect_golden(const std::string& name, const std::string& actual) {
  const std::filesystem::path path = source_dir() / "tests" / "display" / "golden" / name;
  const char* update = std::getenv("FLOWSIM_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, actual);
    std::cout << "wrote " << path << "\n";
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path))
      << path << " is missing; run the test with FLOWSIM_UPDATE_GOLDEN=1 to write it";
  EXPECT_EQ(read_file(path), actual) << "differs from " << path;
}

}  // namespace flowsim::testing
