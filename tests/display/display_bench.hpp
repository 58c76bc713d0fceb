// What the display tests share: a virtual PC with a front end that the test
// drives, the problem of a given grid, and golden files.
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
#include "support/problem.hpp"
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

// The display tests' problem: a plot and a listing at every unit of time,
// no printer copy, a velocity of 1 drawn one cell long, side types 0 and
// EPSI 0 (which the listings print).
inline Problem plotted_problem(Real IBAR, Real JBAR) {
  return Problem(IBAR, JBAR)
      .time_step(1)
      .relaxation(1)
      .tolerance(0)
      .sides(0)
      .plot_scale(1, 1000)
      .intervals(1, 1)
      .printer_copy("N");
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
