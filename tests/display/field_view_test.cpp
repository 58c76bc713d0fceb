#include "display/field_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "field_cases.hpp"
#include "solver/region_shape.hpp"
#include "support/scripted_machine.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

// Compares a picture with tests/display/golden/NAME, allowing for the small
// differences that another compiler's rounding may make: a few pixels may
// differ a lot (an anti-aliased edge one pixel over), the whole only a little.
// With FLOWSIM_UPDATE_GOLDEN=1 the picture is written instead.
void expect_golden_picture(const std::string& name, const Image& actual) {
  const std::filesystem::path path = testing::source_dir() / "tests" / "display" / "golden" / name;
  const char* update = std::getenv("FLOWSIM_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    write_png(path, actual);
    return;
  }
  const Image golden = testing::read_png(path);
  ASSERT_EQ(golden.width, actual.width) << path;
  ASSERT_EQ(golden.height, actual.height) << path;
  long total = 0, far_off = 0;
  for (std::size_t k = 0; k < golden.rgb.size(); ++k) {
    const int d = std::abs(int{golden.rgb[k]} - int{actual.rgb[k]});
    total += d;
    far_off += d > 48;
  }
  const double pixels = static_cast<double>(golden.width) * golden.height;
  EXPECT_LT(far_off / pixels, 0.005) << "differs from " << path;
  EXPECT_LT(total / (3 * pixels), 1.0) << "differs from " << path;
}

TEST(FieldView, ChannelPictureMatchesItsGolden) {
  const SimulationState s = testing::poiseuille_channel(16, 8, 0.25F, 0.125F);
  for (Quantity q : {Quantity::kSpeed, Quantity::kPressure}) {
    FieldViewSettings settings;
    settings.quantity = q;
    Image image{400, 240, {}};
    draw_field_view(s, settings, testing::test_font(), image);
    expect_golden_picture("channel_" + std::string(quantity_name(q)) + ".png", image);
  }
}

TEST(FieldView, F3ChangesTheQuantityAndF4HoldsTheRange) {
  SimulationState s = testing::poiseuille_channel(16, 8, 0.25F, 0.125F);
  FieldView view(s, testing::test_font());
  ASSERT_TRUE(view.ready());
  // F3 goes through the five quantities and back to the first.
  const Quantity order[] = {Quantity::kVorticity, Quantity::kPressure, Quantity::kU, Quantity::kV,
                            Quantity::kSpeed};
  std::uint64_t changes = view.change_count();
  for (Quantity q : order) {
    view.next_quantity();
    EXPECT_EQ(view.settings().quantity, q);
    EXPECT_GT(view.change_count(), changes);
    changes = view.change_count();
  }

  Image image{320, 200, {}};
  view.draw(image);
  const ColorScale followed = view.settings().scale;
  view.toggle_hold();
  EXPECT_TRUE(view.settings().range_held);
  // The flow doubles: a held range keeps its numbers; released, the range
  // follows the field again.
  for (int J = 0; J <= s.U.jdim(); ++J)
    for (int I = 0; I <= s.U.idim(); ++I)
      s.U(I, J) *= 2;
  view.draw(image);
  EXPECT_FLOAT_EQ(view.settings().scale.high, followed.high);
  view.toggle_hold();
  view.draw(image);
  EXPECT_NEAR(view.settings().scale.high, 2 * followed.high, 1e-5);
  // A new quantity lets a held range go.
  view.toggle_hold();
  view.next_quantity();
  EXPECT_FALSE(view.settings().range_held);
}

// An unstable run leaves infinite and undefined values in its fields: the
// picture is still drawn, the colour bar keeps finite ends, no line is traced
// through them.
TEST(FieldView, AnUnstableFieldIsStillDrawn) {
  SimulationState s = testing::poiseuille_channel(8, 4, 1, 1);
  s.U(3, 3) = INFINITY;
  s.V(4, 2) = NAN;
  s.P(5, 3) = -INFINITY;
  for (Quantity q : {Quantity::kSpeed, Quantity::kVorticity, Quantity::kPressure}) {
    FieldViewSettings settings;
    settings.quantity = q;
    Image image{320, 200, {}};
    draw_field_view(s, settings, testing::test_font(), image);
    EXPECT_TRUE(std::isfinite(settings.scale.low) && std::isfinite(settings.scale.high));
    EXPECT_LT(settings.scale.low, settings.scale.high);
  }
}

TEST(FieldView, NotReadyBeforeARunAndDrawsAnySize) {
  SimulationState before;
  EXPECT_FALSE(FieldView(before, testing::test_font()).ready());
  const SimulationState s = testing::poiseuille_channel(4, 2, 1, 1);
  FieldViewSettings settings;
  for (auto [w, h] : {std::pair{1, 1}, std::pair{40, 30}, std::pair{2000, 90}}) {
    Image image{w, h, {}};
    draw_field_view(s, settings, testing::test_font(), image);
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(w) * h * 3);
  }
}

// Obstacle cells are drawn solid over the map, in a grey no colour map has.
TEST(FieldView, ObstacleCellsAreDrawnSolid) {
  auto solid_pixels = [](const SimulationState& s) {
    FieldViewSettings settings;
    Image image{400, 240, {}};
    draw_field_view(s, settings, testing::test_font(), image);
    int n = 0;
    for (std::size_t k = 0; k + 2 < image.rgb.size(); k += 3)
      n += image.rgb[k] == 90 && image.rgb[k + 1] == 90 && image.rgb[k + 2] == 96;
    return n;
  };
  SimulationState s = testing::poiseuille_channel(16, 8, 0.25F, 0.125F);
  EXPECT_EQ(solid_pixels(s), 0);
  // A block of 4 x 2 cells in the middle of the channel.
  s.OBSTACLES = testing::picture_of({"................", "................", "................",
                                     "......####......", "......####......", "................",
                                     "................", "................"});
  derive_region_shape(s);
  ASSERT_TRUE(s.is_solid(8, 5));
  // The map gives a cell 12 x 12 pixels here: the 8 cells cover over 800.
  EXPECT_GT(solid_pixels(s), 800);
}

}  // namespace
}  // namespace flowsim
