// A small state with known fields for the export tests, and a reader of the
// files written: the appended arrays and field data of a .vti, the rows of a
// .csv.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/problem.hpp"
#include "support/test_support.hpp"

namespace flowsim::testing {

// A grid of 4 x 3 cells, 0.5 by 0.25, whose every face (the frame included)
// holds a linear shear flow u = 2x + 3y, v = 5x - y and the pressure
// P = x - 2y: the centre velocity is then the exact mean of the faces and
// the vorticity dv/dx - du/dy is 5 - 3 = 2 in every cell.
inline SimulationState linear_shear_state() {
  SimulationState s = Problem(4, 3)
                          .cells(0.5F, 0.25F)
                          .flow([](double x, double y) { return 2 * x + 3 * y; },
                                [](double x, double y) { return 5 * x - y; },
                                [](double x, double y) { return x - 2 * y; });
  s.TIME = 0.75F;
  s.CYCLE = 3;
  return s;
}

struct VtiFile {
  std::string xml;                                  // everything before the appended data
  std::map<std::string, std::string> field_data;    // name -> ascii value
  std::map<std::string, std::vector<float>> cells;  // name -> values, components interleaved
};

// Reads the header and the appended raw arrays, checking each array's length.
inline VtiFile read_vti(const std::filesystem::path& path) {
  VtiFile f;
  const std::string bytes = read_file(path);
  const std::string marker = "<AppendedData encoding=\"raw\">";
  const auto at = bytes.find(marker);
  EXPECT_NE(at, std::string::npos);
  const auto underscore = bytes.find('_', at + marker.size());
  f.xml = bytes.substr(0, underscore);
  // The attribute `name` of the element that starts at `at`.
  const auto attribute = [&f](std::size_t at, const std::string& name) {
    const std::size_t end = f.xml.find('>', at);
    const std::size_t start = f.xml.find(" " + name + "=\"", at);
    if (start == std::string::npos || start > end)
      return std::string();
    const std::size_t value = start + name.size() + 3;
    return f.xml.substr(value, f.xml.find('"', value) - value);
  };
  for (std::size_t at = f.xml.find("<DataArray"); at != std::string::npos;
       at = f.xml.find("<DataArray", at + 1)) {
    const std::string name = attribute(at, "Name");
    if (attribute(at, "format") == "ascii") {
      const std::size_t text = f.xml.find('>', at) + 1;
      f.field_data[name] = f.xml.substr(text, f.xml.find('<', text) - text);
      continue;
    }
    std::size_t pos = underscore + 1 + std::stoul(attribute(at, "offset"));
    std::uint64_t length = 0;
    std::memcpy(&length, bytes.data() + pos, sizeof length);
    pos += sizeof length;
    EXPECT_LE(pos + length, bytes.size());
    std::vector<float> values(length / sizeof(float));
    std::memcpy(values.data(), bytes.data() + pos, length);
    f.cells[name] = std::move(values);
  }
  return f;
}

// The lines of a text file, line ends removed.
inline std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::istringstream in(read_file(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace flowsim::testing
