// The cell template of the output listing.
#include "display/cell_template.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace flowsim {
namespace {

TEST(WholeNumberField, TwoCharactersOrPercentAndAllDigits) {
  const struct {
    long value;
    const char* text;
  } cases[] = {{0, " 0"},  {1, " 1"},     {9, " 9"},     {10, "10"},
               {99, "99"}, {100, "%100"}, {101, "%101"}, {4099, "%4099"}};
  for (const auto& c : cases)
    EXPECT_EQ(whole_number_field(c.value), c.text) << c.value;
}

TEST(CellLine, FieldsAtTheirColumns) {
  const std::string line = cell_line(2, 3, 0.5f, -0.0123f, 12.5f);
  EXPECT_EQ(line, " 2   3   5.00E-01  -1.23E-02   1.25E+01");
  EXPECT_EQ(line.size(), 39u);
  EXPECT_EQ(cell_line(12, 1, 0, 9.995f, 1.125f), "12   1   0.00E+00   9.99E+00   1.13E+00");
}

TEST(CellLine, ThreeDigitIndexShiftsTheRestOfTheLine) {
  EXPECT_EQ(cell_line(100, 7, 2, 3, 0), "%100   7   2.00E+00   3.00E+00   0.00E+00");
  EXPECT_EQ(cell_line(5, 100, 2, 3, 0), " 5  %100   2.00E+00   3.00E+00   0.00E+00");
  EXPECT_EQ(cell_line(100, 100, 2, 3, 0).size(), 43u);
}

TEST(CellLine, WiderIndexFieldsForGridsWhoseIndicesReach100) {
  const struct {
    long largest;
    int width;
  } widths[] = {{4, 2}, {99, 2}, {100, 3}, {999, 3}, {1000, 4}, {4098, 4}};
  for (const auto& w : widths)
    EXPECT_EQ(index_field_width(w.largest), w.width) << w.largest;
  EXPECT_EQ(cell_line(100, 7, 2, 3, 0, 3), "100    7   2.00E+00   3.00E+00   0.00E+00");
  EXPECT_EQ(cell_line(5, 1000, 2, 3, 0, 4), "   5  1000   2.00E+00   3.00E+00   0.00E+00");
  EXPECT_EQ(index_heading(2, "    U"), " I   J    U");
  EXPECT_EQ(index_heading(3, "    U"), "  I    J    U");
}

TEST(CellLine, NonFiniteValuesKeepTheColumns) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const std::string line = cell_line(2, 2, inf, -inf, std::numeric_limits<Real>::quiet_NaN());
  EXPECT_EQ(line, " 2   2   INF       -INF        NAN     ");
  EXPECT_EQ(line.size(), 39u);
}

}  // namespace
}  // namespace flowsim
