// Loading the obstacle picture beside a setup file.
//
// The picture is looked for as NAME.PGM, then NAME.PNG (and the same in lower
// case), in the folder where NAME.DAT was found, so the shipped setups find
// their shipped pictures from any working folder.
#include "setup/obstacle_picture.hpp"

#include <filesystem>

#include "platform/files.hpp"
#include "platform/picture_file.hpp"
#include "solver/region_shape.hpp"

namespace flowsim {

std::filesystem::path picture_beside(const std::filesystem::path& setup_file) {
  std::error_code ec;
  for (const char* extension : {".PGM", ".PNG", ".pgm", ".png"}) {
    std::filesystem::path candidate = setup_file;
    candidate.replace_extension(extension);
    if (std::filesystem::is_regular_file(candidate, ec))
      return candidate;
  }
  return {};
}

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
  if (const std::string problem = read_dark_pixels(found, pixels); !problem.empty())
    return "Picture: " + problem;
  SolidPicture loaded{pixels.width, pixels.height, std::move(pixels.dark)};
  if (!picture_fits_grid(loaded, IBAR, JBAR))
    return "Picture is " + std::to_string(loaded.columns) + "x" + std::to_string(loaded.rows) +
           ", not IBAR x JBAR";
  if (const auto cell = thin_solid_cell(loaded))
    return "Thin wall at cell I=" + std::to_string(cell->I) + " J=" + std::to_string(cell->J);
  picture = std::move(loaded);
  return {};
}

void save_obstacle_picture(std::string_view setup_file_name, const SolidPicture& picture) {
  std::filesystem::path name{std::string(setup_file_name)};
  name.replace_extension(".PGM");
  SafeFileWriter out(name.string());
  out.write("P5\n" + std::to_string(picture.columns) + " " + std::to_string(picture.rows) +
            "\n255\n");
  std::string raster(picture.solid.size(), '\xff');
  for (std::size_t k = 0; k < raster.size(); ++k)
    if (picture.solid[k] != 0)
      raster[k] = '\0';
  out.write(raster);
  out.commit();
}

}  // namespace flowsim
