// Loading the obstacle picture beside a setup file.
//
// The picture is looked for as NAME.PGM, then NAME.PNG, in the folder where
// NAME.DAT was found (so the shipped setups find their shipped pictures from
// any working folder), each matched without regard to case as a typed setup
// name is. Whatever stands at the name is taken for the picture: a folder, a
// FIFO or a link to nothing there is refused naming it, never passed over as
// if the setup had no picture.
#include "setup/obstacle_picture.hpp"

#include <filesystem>

#include "core/errors.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/picture_file.hpp"
#include "solver/region_shape.hpp"

namespace flowsim {

std::filesystem::path picture_beside(const std::filesystem::path& setup_file) {
  const std::string stem = setup_file.stem().string();
  for (const char* extension : {".PGM", ".PNG"}) {
    if (const auto found = entry_ignoring_case(setup_file.parent_path(), stem + extension))
      return setup_file.parent_path() / *found;
  }
  return {};
}

std::string obstacle_picture_name(std::string_view setup_file_name) {
  std::filesystem::path name{std::string(setup_file_name)};
  name.replace_extension(".PGM");
  return name.string();
}

namespace {

// The refusal of a picture that is there but cannot be opened, naming it:
// "STEP.PGM is a folder", "STEP.PGM: Path/File access error".
std::string cannot_be_read(const std::filesystem::path& picture, const SystemError& error) {
  const std::string what = error.what();
  const std::string path = picture.string();
  const auto at = what.find(path);
  std::string why = at == std::string::npos ? std::string() : what.substr(at + path.size());
  if (why.empty())
    why = std::string(": ") + error.message();
  // Within the row of the load screen's reason: a long name is cut, not the why.
  constexpr std::size_t kRow = 35;
  std::string name = picture.filename().string();
  if (name.size() + why.size() > kRow)
    name = name.substr(0, kRow > why.size() + 2 ? kRow - why.size() - 2 : 0) + "..";
  return name + why;
}

}  // namespace

bool picture_fits_grid(const SolidPicture& picture, Real IBAR, Real JBAR) {
  return picture.empty() ||
         (static_cast<Wide>(picture.columns) == IBAR && static_cast<Wide>(picture.rows) == JBAR);
}

std::string load_obstacle_picture(std::string_view setup_file_name, Real IBAR, Real JBAR,
                                  SolidPicture& picture) {
  picture = {};
  const std::filesystem::path found =
      picture_beside(data_file_path(setup_file_name, /*shipped_fallback=*/true));
  if (found.empty())
    return {};

  DarkPixels pixels;
  try {
    if (const std::string problem = read_dark_pixels(found, pixels); !problem.empty())
      return "Picture: " + problem;
  } catch (const SystemError& error) {
    return cannot_be_read(found, error);
  }
  SolidPicture loaded{pixels.width, pixels.height, std::move(pixels.dark)};
  if (!picture_fits_grid(loaded, IBAR, JBAR))
    return "Picture is " + std::to_string(loaded.columns) + "x" + std::to_string(loaded.rows) +
           ", not IBAR x JBAR";
  if (const auto cell = thin_solid_cell(loaded))
    return "Thin wall at cell I=" + std::to_string(cell->I) + " J=" + std::to_string(cell->J);
  picture = std::move(loaded);
  return {};
}

void write_obstacle_picture(SafeFileWriter& out, const SolidPicture& picture) {
  out.write("P5\n" + std::to_string(picture.columns) + " " + std::to_string(picture.rows) +
            "\n255\n");
  std::string raster(picture.solid.size(), '\xff');
  for (std::size_t k = 0; k < raster.size(); ++k)
    if (picture.solid[k] != 0)
      raster[k] = '\0';
  out.write(raster);
}

}  // namespace flowsim
