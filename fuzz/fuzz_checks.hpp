// The properties the fuzz targets check, one per reader of outside input.
//
// Each check takes one input as bytes and returns what went wrong, or an
// empty text when the property holds. The libFuzzer targets (built by
// `make fuzz` with clang) stop at the first non-empty answer; the tests replay
// the seed corpora and every input that ever found a fault through the same
// checks, with any compiler.
#pragma once

#include <string>
#include <string_view>

namespace flowsim::fuzz {

// The setup reader: a failed load leaves the tables as they were; tables that
// load and can be saved reload equal from the bytes the save writes; tables
// that cannot be saved faithfully are refused.
std::string check_setup_file(std::string_view bytes);

// The restart reader: a read that fails leaves U, V and P unchanged bit for
// bit; one that succeeds changes only the cells its records name.
std::string check_restart_file(std::string_view bytes);

// The key-script parser: it refuses a script or turns it into keys, snapshots
// and cycle-tagged keys that are all well formed.
std::string check_key_script(std::string_view bytes);

// The number reader: a number it accepts is finite and is read the same by
// the file's item reader and by the setup's leading-number reader.
std::string check_number(std::string_view bytes);

// The obstacle picture reader: a picture is refused (with a reason, leaving
// the result untouched, or with SystemError), never a crash or another
// exception; one that is read lies within the size cap, with one dark flag,
// 0 or 1, per pixel. A file that claims a size beyond the cap (a PNG bomb)
// is refused before room is made for it, so it never runs out of memory.
std::string check_picture_file(std::string_view bytes);

// The solver steps: a few cycles of a small problem of any side types,
// geometry, solid cells and parameters, with any of the three pressure
// methods, end; each cycle either converges on finite fields that meet the
// method's divergence test or ends at the method's limit.
std::string check_solver(std::string_view bytes);

}  // namespace flowsim::fuzz
