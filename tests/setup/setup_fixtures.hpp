// Setup files for the tests of the setup subsystem: a valid file built from a
// list of pages, and a working folder to load and save in.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace flowsim::testing {

struct FixtureLine {
  std::string label, value, allowed;
};
struct FixturePage {
  std::string title;
  std::vector<FixtureLine> lines;
};

// The bytes of a setup file as the system writes it.
inline std::string setup_file_bytes(const std::vector<FixturePage>& pages) {
  std::string out = "\"FLOW\", " + std::to_string(pages.size()) + " \r\n";
  for (const FixturePage& page : pages) {
    out += "\"" + page.title + "\", " + std::to_string(page.lines.size()) + " \r\n";
    for (const FixtureLine& line : page.lines)
      out += "\"" + line.label + "\"," + line.value + "," + line.allowed + "\r\n";
  }
  return out;
}

// Four value pages of 8 lines (32 value lines, labels "Ln =", values that a
// run can use) and an exit page of one line.
inline std::vector<FixturePage> runnable_pages() {
  // NU is .1: with NU 1 the time step of 1 (and the .5 some tests type) would
  // be above the viscous limit of .25, and the setup check would warn.
  const char* values[32] = {"4", "3",    "1",   "1", "P", "0", "0",  "0", "0",   ".1", "1",
                            "1", ".001", "1.7", "1", "2", "0", "0",  "2", "0",   "0",  "2",
                            "1", "0",    "2",   "0", "0", "1", "10", "1", "100", "N"};
  std::vector<FixturePage> pages;
  for (int p = 0; p < 4; ++p) {
    FixturePage page{"PAGE " + std::to_string(p + 1), {}};
    for (int k = 0; k < 8; ++k) {
      const int n = 8 * p + k + 1;
      page.lines.push_back({"L" + std::to_string(n) + " =", values[n - 1], "0123456789.-EPCNY"});
    }
    pages.push_back(page);
  }
  pages.push_back({"EXIT", {{"Finish", "", "C"}}});
  return pages;
}

// Makes a folder the working folder while it lives: a given one, or a fresh
// scratch folder.
class WorkingFolder {
 public:
  WorkingFolder() : scratch_(std::make_unique<ScratchDir>()), previous_(enter(scratch_->path())) {}
  explicit WorkingFolder(const std::filesystem::path& dir) : previous_(enter(dir)) {}
  ~WorkingFolder() { std::filesystem::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  static std::filesystem::path enter(const std::filesystem::path& dir) {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    return previous;
  }
  std::unique_ptr<ScratchDir> scratch_;
  std::filesystem::path previous_;
};

}  // namespace flowsim::testing
