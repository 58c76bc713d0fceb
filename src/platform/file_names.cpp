// The files a user names.
//
// Setup names are typed, and typed names are matched without regard to case
// when no file has the exact name: a user who types channel means the shipped
// CHANNEL.DAT. The exact name always comes first, and the working folder
// before the shipped setups, so a user's own file is never passed over.
#include "platform/file_names.hpp"

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/files.hpp"

namespace flowsim {
namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The names of the regular files in a folder, or of every entry in it (a
// folder, a FIFO, a link to nothing as well), sorted; none when it cannot be
// read.
std::vector<std::string> file_names_in(const std::filesystem::path& folder,
                                       bool regular_only = true) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!regular_only || it->is_regular_file(kind))
      names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool holds_file(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / std::string(name), ec);
}

std::optional<std::string> match_ignoring_case(const std::filesystem::path& folder,
                                               std::string_view name, bool regular_only = true) {
  for (const std::string& candidate : file_names_in(folder, regular_only)) {
    if (same_name_ignoring_case(candidate, name))
      return candidate;
  }
  return std::nullopt;
}

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string resolve_file_name(std::string_view name) {
  check_file_name(name);
  const std::filesystem::path here = ".";
  if (holds_file(here, name))
    return std::string(name);
  if (auto found = match_ignoring_case(here, name))
    return *found;
  const std::vector<std::filesystem::path> shipped = shipped_data_dirs();
  for (const auto& dir : shipped) {
    if (holds_file(dir, name))
      return std::string(name);
  }
  for (const auto& dir : shipped) {
    if (auto found = match_ignoring_case(dir, name))
      return *found;
  }
  return std::string(name);
}

std::optional<std::string> entry_ignoring_case(const std::filesystem::path& folder,
                                               std::string_view name) {
  std::error_code ec;
  const std::filesystem::path dir = folder.empty() ? "." : folder;
  if (std::filesystem::symlink_status(dir / std::string(name), ec).type() !=
      std::filesystem::file_type::not_found)
    return std::string(name);
  return match_ignoring_case(dir, name, /*regular_only=*/false);
}

std::vector<std::string> files_with_extension(const std::filesystem::path& folder,
                                              std::string_view extension) {
  std::vector<std::string> found;
  for (const std::string& name : file_names_in(folder)) {
    if (name.size() <= extension.size())
      continue;
    const std::string_view stem(name.data(), name.size() - extension.size());
    const std::string_view tail(name.data() + stem.size(), extension.size());
    if (same_name_ignoring_case(tail, extension) && stem.find('.') == std::string_view::npos)
      found.push_back(name);
  }
  return found;
}

int highest_numbered_file(std::string_view prefix, std::string_view suffix) {
  int highest = 0;
  for (const std::string& name : file_names_in(".")) {
    if (name.size() < prefix.size() + 4 + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    const std::string_view digits(name.data() + prefix.size(),
                                  name.size() - prefix.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    long n = 0;
    for (char c : digits) {
      n = n * 10 + (c - '0');
      if (n > INT_MAX / 2)
        break;  // far beyond any run's captures: counted as the limit
    }
    highest = std::max(highest, static_cast<int>(std::min<long>(n, INT_MAX / 2)));
  }
  return highest;
}

}  // namespace flowsim
