// The restart file RESTART.DAT: the fields U, V and P, one line per cell with
// I, J, U(I,J), V(I,J), P(I,J) in the number form, I from 1 to ILAST + 1
// (outer) and J from 1 to JLAST + 1 (inner).
#pragma once

#include <filesystem>
#include <string>

#include "driver/program.hpp"
#include "platform/files.hpp"
#include "solver/state.hpp"

namespace flowsim {

inline constexpr const char* kRestartFile = "RESTART.DAT";

// The bytes of one restart record, CR LF included.
std::string restart_record(Real I, Real J, Real U, Real V, Real P);

// Writes the file through a temporary one renamed over it, so a failed save
// leaves the last good file in place. Throws SystemError.
void write_restart(const SimulationState& s);
// The same file under another name or in another folder.
void write_restart(const SimulationState& s, const std::filesystem::path& file);

struct RestartReadResult {
  long records = 0;  // records read
  long skipped = 0;  // records naming a cell outside the arrays
  // The grid the records were written for: the last record of a file names
  // cell (IBAR + 2, JBAR + 2) of its grid.
  long IBAR = 0, JBAR = 0;
};

// The line that tells of records outside the grid, with the grid they were
// written for: "8321 records skipped, for 220 x 41 cells".
std::string skipped_records_text(const RestartReadResult& result);
// The note that names a restart file for another grid as the likely cause of
// a run that failed in its first cycle.
std::string restart_grid_note(const RestartReadResult& result);

// Reads the file into U, V and P. Each record is placed by its own I and J
// (rounded, ties to even); cells the file does not name keep their values. The
// whole file is read into copies first and applied only when it read to its
// end, so a missing or damaged file leaves the fields exactly as they were.
// Throws SystemError ("File not found", "Input past end of file", "Type mismatch").
RestartReadResult read_restart(SimulationState& s);
// The same from a file under another name or in another folder.
RestartReadResult read_restart(SimulationState& s, const std::filesystem::path& file);
// The same from a reader already opened (a file, or bytes).
RestartReadResult read_restart_items(ItemReader& in, SimulationState& s);

// The command Save: writes the file and reports at row 1, column 1 (the
// success message, or the error's message with the fields untouched).
void save_restart_with_report(Program& p);

// The answer G to the restart question: reads the file and reports at the
// cursor. True when the file was read; false when it could not be (its
// message stands on the screen and the fields are as they were), so the
// question is asked again.
bool read_restart_with_report(Program& p);

}  // namespace flowsim
