// The field view as terminal cells, for a terminal with 256 colours: the
// colour map and its streamlines drawn with upper half blocks (each cell two
// pixels, the upper one in the foreground colour, the lower one in the
// background colour, so that the pixels come out about square), the colour
// bar the same way on the right with its numbers beside it, the caption in
// the top row and the keys in the bottom row. The strip chart of the run's
// series, when the view has one to show, takes about a quarter of the rows
// under the map: its lines in braille dots (two across, four down a cell),
// its labels and numbers in text.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/field_picture.hpp"
#include "platform/palette.hpp"

namespace flowsim {

struct FieldCell {
  char32_t ch = U' ';
  std::uint8_t fg = 252;  // colours of the 256-colour terminal
  std::uint8_t bg = 234;
  bool operator==(const FieldCell&) const = default;
};

struct FieldFrame {
  int rows = 0;
  int columns = 0;
  std::vector<FieldCell> cells;  // row after row, from the top
  FieldCell& at(int row, int col) { return cells[static_cast<std::size_t>(row) * columns + col]; }
  const FieldCell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row) * columns + col];
  }
};

// The nearest of the 240 fixed colours of a 256-colour terminal (the 6x6x6
// cube and the grey ramp), so that the picture does not depend on the user's
// theme. The cube is a grid, so its nearest colour is the nearest level in
// each channel; the nearest grey is the one nearest the mean.
std::uint8_t fixed_color(Rgb c);

// The field view over a terminal of `rows` x `columns` cells.
FieldFrame build_field_frame(FieldPicture& view, int rows, int columns);

}  // namespace flowsim
