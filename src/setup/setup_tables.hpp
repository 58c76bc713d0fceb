// The setup tables: the pages, lines, values and allowed characters of a
// setup data file, as loaded, edited and saved.
#pragma once

#include <array>
#include <string>

#include "core/numbers.hpp"
#include "solver/state.hpp"

namespace flowsim {

struct SetupTables {
  // A file of the plain value lines holds at most 9 pages and 35 lines; one
  // that carries heat lines (kNamedLines beyond PRESSURE) may hold up to
  // kMaxPages and kMaxLines.
  static constexpr int kPlainPages = 9;
  static constexpr int kPlainLines = 35;
  static constexpr int kMaxPages = 12;
  static constexpr int kMaxLines = 56;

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
