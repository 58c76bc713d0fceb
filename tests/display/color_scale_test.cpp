#include "display/color_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace flowsim {
namespace {

CellField field_of(std::vector<Real> values) {
  CellField f;
  f.columns = static_cast<int>(values.size());
  f.rows = 1;
  f.values = std::move(values);
  return f;
}

// n values evenly from a to b.
std::vector<Real> ramp(int n, double a, double b) {
  std::vector<Real> v;
  for (int k = 0; k < n; ++k)
    v.push_back(static_cast<Real>(a + (b - a) * k / (n - 1)));
  return v;
}

TEST(ColorScale, SignedFieldsAreCentredOnZero) {
  struct Case {
    const char* name;
    std::vector<Real> values;
    bool logarithmic;
  };
  std::vector<Real> weak_bulk = ramp(90, -1e-3, 2e-3);
  for (Real v : ramp(10, -4, 1))
    weak_bulk.push_back(v);
  const Case cases[] = {{"linear", ramp(101, -1, 3), false},
                        {"weak bulk: symmetric logarithmic", weak_bulk, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColorScale scale = robust_scale(field_of(c.values), Quantity::kVorticity);
    EXPECT_EQ(scale.map, ColorMap::kDiverging);
    EXPECT_EQ(scale.logarithmic, c.logarithmic);
    EXPECT_FLOAT_EQ(scale.low, -scale.high);
    EXPECT_DOUBLE_EQ(scale_position(scale, 0), 0.5);
    EXPECT_DOUBLE_EQ(scale_position(scale, scale.high), 1);
    EXPECT_DOUBLE_EQ(scale_position(scale, scale.low), 0);
    // Equal magnitudes of both signs sit equally far from the centre.
    const double v = scale.high / 3;
    EXPECT_NEAR(scale_position(scale, v) - 0.5, 0.5 - scale_position(scale, -v), 1e-12);
    double last = -1;
    for (Real value : ramp(41, scale.low, scale.high)) {
      EXPECT_GE(scale_position(scale, value), last);
      last = scale_position(scale, value);
    }
  }
}

TEST(ColorScale, TheRangeIgnoresAFewExtremeCells) {
  std::vector<Real> values = ramp(999, 0, 1);
  values.push_back(1000);  // one singular corner
  const ColorScale speed = robust_scale(field_of(values), Quantity::kSpeed);
  EXPECT_EQ(speed.map, ColorMap::kViridis);
  EXPECT_FLOAT_EQ(speed.low, 0);
  EXPECT_NEAR(speed.high, 0.99, 0.01);
  EXPECT_DOUBLE_EQ(scale_position(speed, 1000), 1);
  // Pressure of one sign keeps its own range, from the 1st to the 99th percentile.
  const ColorScale pressure = robust_scale(field_of(ramp(101, 5, 6)), Quantity::kPressure);
  EXPECT_EQ(pressure.map, ColorMap::kViridis);
  EXPECT_NEAR(pressure.low, 5.01, 1e-5);
  EXPECT_NEAR(pressure.high, 5.99, 1e-5);
}

TEST(ColorScale, UniformAndEmptyFieldsGetAUsableRange) {
  for (const std::vector<Real>& values :
       {std::vector<Real>(20, 0.0F), std::vector<Real>(20, 2.5F), std::vector<Real>(20, -2.5F),
        std::vector<Real>{}, std::vector<Real>{NAN, INFINITY}}) {
    const ColorScale scale = robust_scale(field_of(values), Quantity::kPressure);
    EXPECT_LT(scale.low, scale.high);
    EXPECT_TRUE(std::isfinite(scale.low) && std::isfinite(scale.high));
    if (!values.empty() && std::isfinite(values[0])) {
      EXPECT_NEAR(scale_position(scale, values[0]), 0.5, 0.5);
    }
  }
}

TEST(ColorScale, TicksAreRoundNumbersWithinTheRange) {
  ColorScale linear;
  linear.low = 0;
  linear.high = 1;
  EXPECT_EQ(scale_ticks(linear), (std::vector<double>{0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}));
  ColorScale signed_log;
  signed_log.map = ColorMap::kDiverging;
  signed_log.low = -20;
  signed_log.high = 20;
  signed_log.logarithmic = true;
  signed_log.linear_limit = 0.05F;
  EXPECT_EQ(scale_ticks(signed_log), (std::vector<double>{-10, -1, -0.1, 0, 0.1, 1, 10}));
  EXPECT_EQ(tick_text(0.1), "0.1");
  EXPECT_EQ(tick_text(-2.5e-5), "-2.5e-05");
}

}  // namespace
}  // namespace flowsim
