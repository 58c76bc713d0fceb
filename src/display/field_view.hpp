// The field view: a modern picture of the current fields beside the 640x350
// screen, drawn at any size for a front end or a file.
//
// A colour map of one quantity (speed, vorticity, pressure, u or v), smooth
// between the cell centres, with its colour bar and numbers; over it evenly
// spaced streamlines with arrowheads in the direction of the flow; above it
// the quantity with TIME and CYCLE, below it the keys that change the view.
// The domain keeps its true proportions (no horizontal stretch, unlike the
// plot) and fills as much of the picture as the colour bar leaves.
#pragma once

#include <string>
#include <string_view>

#include "display/color_scale.hpp"
#include "platform/field_picture.hpp"
#include "platform/font.hpp"
#include "platform/image.hpp"
#include "solver/derived_fields.hpp"
#include "solver/state.hpp"

namespace flowsim {

// What the field view keeps between its pictures: the user's choices.
struct FieldViewSettings {
  Quantity quantity = Quantity::kSpeed;
  bool range_held = false;  // the colour bar keeps `scale` instead of following the field
  ColorScale scale;         // the scale of the last picture
  bool have_scale = false;  // a picture has been drawn since the quantity was chosen
};

// The quantity's name as the view and the command line write it: "speed",
// "vorticity", "pressure", "u", "v".
std::string_view quantity_name(Quantity q);
// The quantity of a name as above; false for any other text.
bool parse_quantity(std::string_view name, Quantity& q);

// Draws the field view of the state over the whole image. Keeps the scale it
// used in the settings, unless the range is held.
void draw_field_view(const SimulationState& s, FieldViewSettings& settings, const Font& font,
                     Image& image);

// The colour map with its streamlines alone, filling the image (the domain in
// its proportions, centred, the background around it): for a front end that
// writes the texts and the colour bar itself. Keeps the scale it used like
// draw_field_view.
void draw_field_map(const SimulationState& s, FieldViewSettings& settings, Image& image);
// The texts and the colour bar of the scale in the settings.
FieldLegend field_legend(const SimulationState& s, const FieldViewSettings& settings);

// The field view of one simulation state, as the machine hands it to the
// front ends.
class FieldView : public FieldPicture {
 public:
  FieldView(const SimulationState& s, const Font& font, FieldViewSettings settings = {})
      : s_(s), font_(font), settings_(settings) {}

  bool ready() const override;
  void draw(Image& image) override { draw_field_view(s_, settings_, font_, image); }
  void draw_map(Image& image) override { draw_field_map(s_, settings_, image); }
  FieldLegend legend() const override { return field_legend(s_, settings_); }
  void next_quantity() override;
  void toggle_hold() override;
  std::uint64_t change_count() const override { return changes_; }

  const FieldViewSettings& settings() const { return settings_; }

 private:
  const SimulationState& s_;
  const Font& font_;
  FieldViewSettings settings_;
  std::uint64_t changes_ = 0;
};

}  // namespace flowsim
