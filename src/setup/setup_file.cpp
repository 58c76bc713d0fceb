// Loading and saving the setup data file.
//
// Loading reads into a fresh copy of the tables and hands it over only when
// the whole file fits: at most 9 pages, at most 8 lines on a page (the screen
// has rows for no more), 32 to 35 lines in all, and counts that are whole
// numbers of 0 or more. A count is checked before the records it announces
// are read, so no record ever lands outside the tables. The obstacle picture
// beside the file, if there is one, is loaded with it and must fit.
#include "setup/setup_file.hpp"

#include <cmath>

#include "core/errors.hpp"
#include "display/number_form.hpp"
#include "platform/files.hpp"
#include "setup/obstacle_picture.hpp"
#include "setup/value_lines.hpp"

namespace flowsim {
namespace {

constexpr int kMaxLinesOnPage = 8;
constexpr int kValueLines = 32;

// Reads a count item; returns what is wrong with it, or an empty text. An
// item that is not a number is reported, not thrown: the file is refused.
std::string read_count(ItemReader& in, Real& count) {
  try {
    count = in.read_number();
  } catch (const SystemError& e) {
    if (e.code() != ErrorCode::kTypeMismatch)
      throw;
    return "not a number";
  }
  if (!std::isfinite(count))
    return "not a number";
  if (count < 0)
    return "negative";
  if (std::floor(count) != count)
    return "not whole";
  return {};
}

LoadResult refused(std::string reason) {
  return {LoadResult::kRefused, std::move(reason)};
}

// A page's line count as a loop bound; loaded tables always hold 0 to 8.
int line_count(Real count) {
  return count >= 0 && count <= SetupTables::kMaxLines ? static_cast<int>(count) : 0;
}

}  // namespace

std::string cut_at_dot(std::string_view typed) {
  return std::string(typed.substr(0, typed.find('.')));
}

std::string load_file_name(std::string_view typed) {
  const std::string cut = cut_at_dot(typed);
  return cut.empty() ? std::string("FLOW.DAT") : cut + ".DAT";
}

std::optional<std::string> save_file_name(std::string_view typed) {
  if (typed.empty())
    return std::nullopt;
  return cut_at_dot(typed) + ".DAT";
}

LoadResult load_setup_file(std::string_view file_name, SetupTables& tables) {
  // Every load may fall back on the shipped copy, so FLOW.DAT and the shipped
  // examples are found from any working folder.
  ItemReader in(file_name, /*shipped_fallback=*/true);
  SetupTables t;
  t.HEADWORD = in.read_text();
  // The header word decides first: any other file is a wrong file, whatever
  // its second item holds.
  if (t.HEADWORD != "FLOW")
    return {LoadResult::kWrongFile, {}};

  if (const std::string fault = read_count(in, t.NPAGES); !fault.empty())
    return refused("Page count is " + fault);
  if (t.NPAGES < 1)
    return refused("The file has no pages");
  if (t.NPAGES > SetupTables::kMaxPages)
    return refused("More than 9 pages");

  const int npages = static_cast<int>(t.NPAGES);
  int n = 1;  // number of the next line
  for (int p = 1; p <= npages; ++p) {
    t.PTITLE[p] = in.read_text();
    const std::string page = "Page " + std::to_string(p);
    if (const std::string fault = read_count(in, t.PCOUNT[p]); !fault.empty())
      return refused(page + ": line count " + fault);
    if (t.PCOUNT[p] > kMaxLinesOnPage)
      return refused(page + " has more than 8 lines");
    const int count = static_cast<int>(t.PCOUNT[p]);
    if (n - 1 + count > SetupTables::kMaxLines)
      return refused("More than 35 lines");
    for (int k = n; k <= n + count - 1; ++k) {
      t.LLABEL[k] = in.read_text();
      t.LVALUE[k] = in.read_text();
      t.LALLOW[k] = in.read_text();
    }
    n += count;
  }
  if (n - 1 < kValueLines)
    return refused("Fewer than 32 lines");
  // The picture is judged against the grid the file holds; the setup checks
  // it again after the pages have been edited.
  if (const std::string fault = load_obstacle_picture(file_name, leading_number(t.LVALUE[1]),
                                                      leading_number(t.LVALUE[2]), t.OBSTACLES);
      !fault.empty())
    return refused(fault);
  tables = std::move(t);
  return {};
}

std::string format_setup_file(const SetupTables& t) {
  std::string out;
  auto record = [&out](std::string_view quoted, std::string_view rest) {
    out += '"';
    out += quoted;
    out += "\",";
    out += rest;
    out += "\r\n";
  };
  record(t.HEADWORD, number_form(t.NPAGES));
  // Page 1 is always written: the end test follows the page.
  int n = 1;
  for (int p = 1;; ++p) {
    if (p > SetupTables::kMaxPages)
      break;  // the loader never lets NPAGES pass 9
    record(t.PTITLE[p], number_form(t.PCOUNT[p]));
    const int count = line_count(t.PCOUNT[p]);
    for (int k = n; k <= n + count - 1 && k <= SetupTables::kMaxLines; ++k)
      record(t.LLABEL[k], t.LVALUE[k] + "," + t.LALLOW[k]);
    n += count;
    if (p + 1 > t.NPAGES)
      break;
  }
  return out;
}

bool save_setup_file(std::string_view typed, const SetupTables& tables) {
  const std::optional<std::string> name = save_file_name(typed);
  if (!name)
    return false;
  SafeFileWriter out(*name);
  out.write(format_setup_file(tables));
  out.commit();
  if (!tables.OBSTACLES.empty())
    save_obstacle_picture(*name, tables.OBSTACLES);
  return true;
}

}  // namespace flowsim
