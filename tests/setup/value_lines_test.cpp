/*
 * Checks the way from the text of the 32 value lines to the parameters of a run. Three conversions
 * read a text as a number, as a 16-bit integer or as the plane switch, and apply_value_lines uses
 * such readings to fill the parameters. unusable_values then looks at the tables and the filled
 * parameters together, so the lines must be applied first, which check() takes care of. Most of
 * its cases start from runnable() and change one line, so that a complaint can be traced to that
 * line.
 */
#include "setup/value_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace flowsim {
namespace {

constexpr Real kInf = std::numeric_limits<Real>::infinity();

// The longest beginning that forms a number counts, after leading blanks. An exponent without
// digits is dropped, so "1E" is 1, and "2E-1.5" stops at the second point and gives 0.2. D does
// not start an exponent. Too large a number becomes infinity and too small a one 0, while a zero
// mantissa stays 0 under any exponent.
TEST(NumberConversion, TakesTheNumberTheTextBeginsWith) {
  const struct {
    const char* text;
    Real value;
  } cases[] = {{"12ABC", 12},       {"10.5", 10.5f},    {"", 0},          {"ABC", 0},
               {"  -1.5E1x", -15},  {".5", 0.5f},       {"-.25", -0.25f}, {"+3", 3},
               {"1e2", 100},        {"1E", 1},          {"1E+", 1},       {"2E-1.5", 0.2f},
               {"1.5.5", 1.5f},     {"1D2", 1},         {".", 0},         {"-", 0},
               {"E5", 0},           {" 7 8", 7},        {"0.1", 0.1f},    {"1E39", kInf},
               {"-1E39", -kInf},    {"1E-50", 0},       {"0E999", 0},     {"1000000E-6", 1},
               {"3.4E38", 3.4E38f}, {".0000001", 1E-7f}};
  for (const auto& c : cases)
    EXPECT_EQ(leading_number(c.text), c.value) << '"' << c.text << '"';
}

// Values beyond the range stop at its end instead of wrapping round: 40000 gives 32767, where a
// wrap would give -25536.
TEST(IntegerConversion, RoundsHalvesToEvenAndHoldsTheSixteenBitEnds) {
  const struct {
    const char* text;
    Int16 value;
  } cases[] = {{"2.5", 2},         {"3.5", 4},       {"-1.5", -2},
               {"-2.5", -2},       {"2.4999", 2},    {"", 0},
               {"5", 5},           {"32767", 32767}, {"40000", 32767},
               {"-40000", -32768}, {"1E39", 32767},  {"255.5", 256}};
  for (const auto& c : cases)
    EXPECT_EQ(integer_value(c.text), c.value) << '"' << c.text << '"';
}

// The text must be exactly P: neither blanks are trimmed nor extra letters ignored, and an empty
// text gives 1.
TEST(PlaneSwitch, OnlyAnUpperCaseP) {
  EXPECT_EQ(plane_switch("P"), 0);
  for (const char* text : {"p", "C", "", " P", "PP"})
    EXPECT_EQ(plane_switch(text), 1) << text;
}

// Each line sets its own variable: give every line a different value.
TEST(ApplyValueLines, EachLineSetsItsVariable) {
  SetupTables t;
  // Halves are exact in binary, so the results can be compared without a tolerance, and they show
  // which lines are rounded. LVALUE counts from 1.
  for (int n = 1; n <= 32; ++n)
    t.LVALUE[n] = std::to_string(n) + ".5";
  t.LVALUE[5] = "P";
  t.LVALUE[32] = "y";
  InputParameters in;
  apply_value_lines(t, in);
  // Stands in line order, line n at index n - 1. The zeros keep the places of the switch and the
  // four side types, which are checked one by one below.
  const Real numbers[] = {in.IBAR, in.JBAR, in.DELX, in.DELY,  0,        in.UI,    in.VI,    in.GX,
                          in.GY,   in.NU,   in.DELT, in.TWFIN, in.EPSI,  in.OMG,   in.ALPHA, 0,
                          in.VLB,  in.PBL,  0,       in.VRB,   in.PBR,   0,        in.UTB,   in.PBT,
                          0,       in.UBB,  in.PBB,  in.PLTDT, in.PRTDT, in.VELMX, in.CF};
  for (int n = 1; n <= 31; ++n) {
    if (n == 5 || n == 16 || n == 19 || n == 22 || n == 25)
      continue;
    EXPECT_EQ(numbers[n - 1], n + 0.5f) << "line " << n;
  }
  EXPECT_EQ(in.CYL, 0);
  EXPECT_EQ(in.WL, 16);  // 16.5 to the even neighbour
  EXPECT_EQ(in.WR, 20);  // 19.5 up to 20
  // 22.5 goes down to the even 22, and 25.5 below goes up to 26.
  EXPECT_EQ(in.WT, 22);
  EXPECT_EQ(in.WB, 26);
  EXPECT_EQ(in.HDCPY, "y");
  EXPECT_EQ(in.IBAR, 1.5f);  // IBAR is a number, not rounded
}

TEST(ApplyValueLines, EmptyValuesGiveZeroAndCylOne) {
  const SetupTables t;
  InputParameters in;
  // Values set beforehand show that an empty line overwrites what was there instead of leaving it.
  in.DELT = 9;
  in.HDCPY = "Y";
  apply_value_lines(t, in);
  EXPECT_EQ(in.DELT, 0);
  EXPECT_EQ(in.CYL, 1);
  EXPECT_EQ(in.WL, 0);
  EXPECT_EQ(in.HDCPY, "");
}

// NU is 1 here and .1 in runnable_pages(): unusable_values accepts both, but those pages must also
// pass the setup check without a warning.
SetupTables runnable() {
  SetupTables t;
  const char* values[32] = {"4", "3",    "1",   "1", "P", "0", "0",  "0", "0",   "1", "1",
                            "1", ".001", "1.7", "1", "2", "0", "0",  "2", "0",   "0", "2",
                            "1", "0",    "2",   "0", "0", "1", "10", "1", "100", "N"};
  for (int n = 1; n <= 32; ++n)
    t.LVALUE[n] = values[n - 1];
  return t;
}

// Fresh parameters on each call keep one case from leaking into the next.
std::vector<UnusableValue> check(const SetupTables& t) {
  InputParameters in;
  apply_value_lines(t, in);
  return unusable_values(t, in);
}

TEST(UnusableValues, NamesEachValueTheRunCannotUse) {
  EXPECT_TRUE(check(runnable()).empty());
  // The message shows the number as read, not as typed: an empty text appears as 0 and 255.5 as
  // 256. Only one reason is given for a value: .5 is neither whole nor at least 1, and is reported
  // as below 1. The grid case multiplies 5000000 by the JBAR of 3.
  const struct {
    int line;
    const char* value;
    std::vector<UnusableValue> bad;
  } cases[] = {
      {1, "0", {{"IBAR = 0", "is below 1"}}},
      {1, ".5", {{"IBAR = .5", "is below 1"}}},
      {1, "-3", {{"IBAR = -3", "is below 1"}}},
      {1, "10.5", {{"IBAR = 10.5", "is not whole"}}},
      {1, "1E39", {{"IBAR = INF", "is not whole"}}},
      {2, "", {{"JBAR = 0", "is below 1"}}},
      {1, "5000000", {{"IBAR x JBAR", "grid too large"}}},
      {3, "0", {{"DELX = 0", "is zero"}}},
      {4, "1E39", {{"DELY = INF", "is not finite"}}},
      {11, "", {{"DELT = 0", "is zero"}}},
      {11, "-1E40", {{"DELT = -INF", "is not finite"}}},
      {11, "-.01", {{"DELT = -.01", "is negative"}}},  // time would run away from TWFIN
      {16, "256", {{"WL = 256", "is not 0 to 255"}}},
      {19, "-1", {{"WR = -1", "is not 0 to 255"}}},
      {22, "40000", {{"WT = 40000", "is not 0 to 255"}}},
      {25, "255.5", {{"WB = 256", "is not 0 to 255"}}},
      {30, "0", {{"VELMX = 0", "is zero"}}},
      {30, "1E39", {{"VELMX = INF", "is not finite"}}},
  };
  for (const auto& c : cases) {
    SetupTables t = runnable();
    t.LVALUE[c.line] = c.value;
    EXPECT_EQ(check(t), c.bad) << "line " << c.line << " = " << c.value;
  }
}

// 254.5 passes because it rounds to the even 254. 1E-45 is still above zero in single precision,
// and DELX and VELMX may be negative.
TEST(UnusableValues, UsableEdgeValuesPass) {
  const struct {
    int line;
    const char* value;
  } cases[] = {{1, "1"},  {2, "1"},     {16, "0"},  {16, "255"}, {16, "254.5"}, {19, "7"},
               {3, "-1"}, {3, "1E-30"}, {30, "-2"}, {1, "4096"}, {11, "1E-45"}};
  for (const auto& c : cases) {
    SetupTables t = runnable();
    t.LVALUE[c.line] = c.value;
    EXPECT_TRUE(check(t).empty()) << "line " << c.line << " = " << c.value;
  }
}

TEST(UnusableValues, EveryBadValueIsListedOnceAndEachLineFitsTheScreen) {
  SetupTables t;
  // Six lines get a bad number, and DELX, DELY, DELT and VELMX stay empty and read as 0, which
  // makes ten.
  for (int n : {1, 2, 16, 19, 22, 25})
    t.LVALUE[n] = "-12345678";
  const std::vector<UnusableValue> bad = check(t);
  ASSERT_EQ(bad.size(), 10u);  // IBAR JBAR DELX DELY DELT WL WR WT WB VELMX
  // This is the longest text: 7 characters of "IBAR = " and 13 of the number fill the limit of 20
  // exactly.
  EXPECT_EQ(bad[0], (UnusableValue{"IBAR = -1.234568E+07", "is below 1"}));
  EXPECT_EQ(bad[9].what, "VELMX = 0");
  for (const UnusableValue& item : bad) {
    EXPECT_LE(item.what.size(), 20u) << item.what;
    EXPECT_LE(item.why.size(), 16u) << item.why;
  }
}

}  // namespace
}  // namespace flowsim
