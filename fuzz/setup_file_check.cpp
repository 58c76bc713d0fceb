// The setup reader under arbitrary bytes, with the round trip of the save.
#include "core/errors.hpp"
#include "fuzz/fuzz_checks.hpp"
#include "platform/files.hpp"
#include "setup/setup_file.hpp"

namespace flowsim::fuzz {
namespace {

// Tables that no file can produce, to see whether a failed load touched them.
SetupTables untouched() {
  SetupTables t;
  t.HEADWORD = "untouched";
  t.NPAGES = -1;
  t.PTITLE[1] = "\"";
  t.LVALUE[35] = ",";
  return t;
}

}  // namespace

std::string check_setup_file(std::string_view bytes) {
  // Starting from marked tables makes a partial load visible: both failure paths below compare
  // with a fresh untouched(), since `tables` itself may have been altered.
  SetupTables tables = untouched();
  LoadResult result;
  try {
    ItemReader in = ItemReader::from_bytes(std::string(bytes));
    result = load_setup_items(in, tables);
  } catch (const SystemError&) {
    return tables == untouched() ? "" : "a load that threw changed the tables";
  }
  if (result.kind != LoadResult::kLoaded) {
    if (!(tables == untouched()))
      return "a refused load changed the tables";
    if (result.reason.size() > 35)
      return "refusal longer than 35 characters: " + result.reason;
    return {};
  }

  const std::string fault = unsaveable_text(tables);
  if (fault.size() > 35)
    return "save refusal longer than 35 characters: " + fault;
  // A refusal to save ends the check as a pass, because the round trip is required only of tables
  // for which unsaveable_text gives an empty answer.
  if (!fault.empty())
    return {};
  const std::string saved = format_setup_file(tables);
  // Starts from default tables instead of the marked ones, so a marked entry that the first load
  // left unset can show up as a difference below.
  SetupTables reloaded;
  try {
    ItemReader in = ItemReader::from_bytes(saved);
    if (load_setup_items(in, reloaded).kind != LoadResult::kLoaded)
      return "the saved file does not load";
  } catch (const SystemError& e) {
    return std::string("the saved file does not load: ") + e.what();
  }
  if (!(reloaded == tables))
    return "the saved file reloads differently";
  // Comparing the bytes as well catches differences that == can miss: the floats 0 and -0, for
  // one, compare equal.
  if (format_setup_file(reloaded) != saved)
    return "saving the reloaded tables writes other bytes";
  return {};
}

}  // namespace flowsim::fuzz
