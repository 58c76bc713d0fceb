// The setup tables: the pages, lines, values and allowed characters of a
// setup data file, as loaded, edited and saved.
#pragma once

#include <array>
#include <string>

#include "core/numbers.hpp"
#include "solver/state.hpp"

namespace flowsim {

struct SetupTables {
  static constexpr int kMaxPages = 9;
  static constexpr int kMaxLines = 35;

  std::string HEADWORD;                           // first item of the file: "FLOW"
  Real NPAGES = 0;                                // number of pages
  std::array<std::string, kMaxPages + 1> PTITLE;  // title of page p (slot 0 unused)
  std::array<Real, kMaxPages + 1> PCOUNT{};       // number of lines on page p
  std::array<std::string, kMaxLines + 1> LLABEL;  // label of line n (slot 0 unused)
  std::array<std::string, kMaxLines + 1> LVALUE;  // value text of line n
  std::array<std::string, kMaxLines + 1> LALLOW;  // characters that may be typed into line n
  SolidPicture OBSTACLES;  // the obstacle picture loaded beside the file; empty for none
  bool operator==(const SetupTables&) const = default;
};

}  // namespace flowsim
