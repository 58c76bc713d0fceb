// The numbers of a series file (PROBES.csv, FORCES.csv) below its header,
// one row per line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace flowsim::testing {

inline std::vector<std::vector<double>> series_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ','))
      row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace flowsim::testing
