// The obstacle picture of a setup: a greyscale picture beside the setup file,
// of the same name with .PGM or .PNG in place of .DAT, one pixel per interior
// cell, its top row the region's top row, dark pixels solid cells.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/numbers.hpp"
#include "platform/files.hpp"
#include "solver/state.hpp"

namespace flowsim {

// Loads the picture beside the setup file `setup_file_name` (from the folder
// the setup file is read from) into `picture`, which is left empty when there
// is none. Returns what is wrong with the picture, at most 35 characters, or
// an empty text: a picture that cannot be opened (a folder, a FIFO, a link to
// nothing, no permission: naming the picture), a file that cannot be read as
// a picture, a size other than IBAR x JBAR, a wall one cell thin (naming the
// cell by its I and J).
std::string load_obstacle_picture(std::string_view setup_file_name, Real IBAR, Real JBAR,
                                  SolidPicture& picture);

// The name of the picture saved beside the setup file `setup_file_name`:
// NAME.PGM for NAME.DAT, in the working folder.
std::string obstacle_picture_name(std::string_view setup_file_name);
// Writes the picture as a binary PGM, solid cells black, fluid cells white,
// so that a setup saved under a new name keeps its obstacles. The caller
// commits it, with the setup file. Throws SystemError as the writer does.
void write_obstacle_picture(SafeFileWriter& out, const SolidPicture& picture);

// The obstacle picture that a setup file of that name loads with: NAME.PGM,
// then NAME.PNG beside it, each matched without regard to case, whatever
// stands there (a folder or a FIFO is found, to be refused by the load);
// empty for none.
std::filesystem::path picture_beside(const std::filesystem::path& setup_file);

// Whether the picture (if any) fits a grid of IBAR x JBAR cells.
bool picture_fits_grid(const SolidPicture& picture, Real IBAR, Real JBAR);

}  // namespace flowsim
