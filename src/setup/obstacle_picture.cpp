// Loading the obstacle picture beside a setup file.
//
// The picture is looked for as NAME.PGM, then NAME.PNG, in the folder where
// NAME.DAT was found (so the shipped setups find their shipped pictures from
// any working folder), each matched without regard to case as a typed setup
// name is. Whatever stands at the name is taken for the picture: a folder, a
// FIFO or a link to nothing there is refused naming it, never passed over as
// if the setup had no picture.
//
// A picture of any size is laid over the region, its edges on the region's
// edges, and each cell takes the dark share of the pixels it covers, each
// pixel weighed by the area the cell has of it and counted by its darkness
// (black 1, white 0, grey between in proportion). The shares are summed in
// whole numbers: along a side of C cells and N pixels, a cell is N units
// long and a pixel C units, so every overlap is a whole number of units and
// the test "more than half" is exact.
#include "setup/obstacle_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The pixels along one side that each cell covers, and by how much, in
// units of 1 / (cells * pixels) of the side: cell k spans k * pixels to
// (k + 1) * pixels, pixel p spans p * cells to (p + 1) * cells.
struct Overlap {
  int pixel = 0;
  std::int64_t length = 0;
};
std::vector<std::vector<Overlap>> overlaps(int cells, int pixels) {
  std::vector<std::vector<Overlap>> of(static_cast<std::size_t>(cells));
  for (int k = 0; k < cells; ++k) {
    const std::int64_t lo = std::int64_t{k} * pixels, hi = lo + pixels;
    for (std::int64_t p = lo / cells; p * cells < hi; ++p) {
      const std::int64_t from = std::max(lo, p * cells), to = std::min(hi, (p + 1) * cells);
      of[static_cast<std::size_t>(k)].push_back({static_cast<int>(p), to - from});
    }
  }
  return of;
}

// The pixels a cell covers along one side, counted from 1: "7" or "7-8".
std::string pixel_span(const std::vector<Overlap>& covered) {
  const int first = covered.front().pixel + 1, last = covered.back().pixel + 1;
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// The heading of a refused picture, naming it, in the row of the load
// screen's message.
std::string refusal_heading(const std::filesystem::path& picture) {
  constexpr std::size_t kRow = 35;
  std::string name = picture.filename().string();
  const std::string before = "Wrong picture ", after = " !!!";
  if (before.size() + name.size() + after.size() > kRow)
    name = name.substr(0, kRow - before.size() - after.size() - 2) + "..";
  return before + name + after;
}

}  // namespace

SolidPicture laid_over_grid(const DarkPixels& pixels, int columns, int rows) {
  SolidPicture picture{columns, rows,
                       std::vector<std::uint8_t>(static_cast<std::size_t>(columns) * rows, 0)};
  const auto across = overlaps(columns, pixels.width), down = overlaps(rows, pixels.height);
  // A cell's whole area, in units of both sides, at the darkness of black.
  const std::int64_t whole = std::int64_t{pixels.width} * pixels.height * pixels.maximum;
  std::vector<std::int64_t> dark(static_cast<std::size_t>(columns) * rows, 0);
  for (int r = 0; r < rows; ++r) {
    for (const Overlap& y : down[static_cast<std::size_t>(r)]) {
      const std::uint16_t* row =
          pixels.darkness.data() + static_cast<std::size_t>(y.pixel) * pixels.width;
      for (int c = 0; c < columns; ++c) {
        std::int64_t along = 0;
        for (const Overlap& x : across[static_cast<std::size_t>(c)])
          along += x.length * row[x.pixel];
        dark[static_cast<std::size_t>(r) * columns + c] += y.length * along;
      }
    }
  }
  bool partial = false;
  for (std::size_t k = 0; k < dark.size(); ++k) {
    // Exactly half covered is fluid, as a pixel of exactly half grey is light.
    picture.solid[k] = 2 * dark[k] > whole;
    partial = partial || (dark[k] > 0 && dark[k] < whole);
  }
  if (partial) {
    picture.fraction.resize(dark.size());
    for (std::size_t k = 0; k < dark.size(); ++k)
      picture.fraction[k] =
          static_cast<Real>(static_cast<Wide>(dark[k]) / static_cast<Wide>(whole));
  }
  return picture;
}

std::vector<std::string> thin_wall_places(const SolidPicture& cells, int width, int height) {
  const auto across = overlaps(cells.columns, width), down = overlaps(cells.rows, height);
  std::vector<std::string> places;
  for (const GridCell& cell : thin_solid_cells(cells)) {
    const std::string x = pixel_span(across[static_cast<std::size_t>(cell.I - 2)]);
    const std::string y = pixel_span(down[static_cast<std::size_t>(cells.rows + 1 - cell.J)]);
    places.push_back("Thin wall at x=" + x + " y=" + y);
  }
  return places;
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

  const std::string heading = refusal_heading(found) + "\n";
  DarkPixels pixels;
  try {
    if (const std::string problem = read_dark_pixels(found, pixels); !problem.empty())
      return heading + "Picture: " + problem;
  } catch (const SystemError& error) {
    return heading + cannot_be_read(found, error);
  }
  // A grid of no whole size in cells takes no picture.
  const auto cells = [](Real bar) {
    return bar >= 1 && bar <= kMaxCellsPerSide && Wide{bar} == std::floor(Wide{bar});
  };
  if (!cells(IBAR) || !cells(JBAR))
    return heading + "Picture is " + std::to_string(pixels.width) + "x" +
           std::to_string(pixels.height) + ", not IBAR x JBAR";
  SolidPicture loaded = laid_over_grid(pixels, static_cast<int>(IBAR), static_cast<int>(JBAR));
  if (const std::vector<std::string> places = thin_wall_places(loaded, pixels.width, pixels.height);
      !places.empty()) {
    std::string refusal = heading;
    for (const std::string& place : places)
      refusal += place + (&place == &places.back() ? "" : "\n");
    return refusal;
  }
  picture = std::move(loaded);
  return {};
}

void write_obstacle_picture(SafeFileWriter& out, const SolidPicture& picture) {
  if (picture.partial()) {
    // The covered shares as 16-bit grey (most significant byte first), so
    // that the picture reloads with the same solid cells: a solid cell is
    // darker than half grey, a fluid one is not.
    out.write("P5\n" + std::to_string(picture.columns) + " " + std::to_string(picture.rows) +
              "\n65535\n");
    std::string raster;
    raster.reserve(picture.fraction.size() * 2);
    for (std::size_t k = 0; k < picture.fraction.size(); ++k) {
      Wide grey = std::floor(65535 * (1 - Wide{picture.fraction[k]}) + 0.5);
      grey = picture.solid[k] != 0 ? std::min(grey, 32767.0) : std::max(grey, 32768.0);
      const auto value = static_cast<unsigned>(grey);
      raster += static_cast<char>(value >> 8);
      raster += static_cast<char>(value & 0xff);
    }
    out.write(raster);
    return;
  }
  out.write("P5\n" + std::to_string(picture.columns) + " " + std::to_string(picture.rows) +
            "\n255\n");
  std::string raster(picture.solid.size(), '\xff');
  for (std::size_t k = 0; k < raster.size(); ++k)
    if (picture.solid[k] != 0)
      raster[k] = '\0';
  out.write(raster);
}

}  // namespace flowsim
