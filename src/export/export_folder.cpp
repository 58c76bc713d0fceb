#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "export/export_settings.hpp"

namespace flowsim {

void open_export_folder(const ExportSettings& settings) {
  if (settings.folder.empty())
    throw std::invalid_argument("--export needs a folder name");
  open_output_folder(settings.folder, "the export folder");
}

void open_output_folder(const std::filesystem::path& folder, const std::string& what) {
  const std::string shown = what + " " + folder.string();
  std::error_code ec;
  if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
    throw std::invalid_argument(shown + " is not a folder");
  std::filesystem::create_directories(folder, ec);
  if (ec)
    throw std::invalid_argument("cannot create " + shown + ": " + ec.message());
  // Permissions alone do not tell (root writes anywhere, a read-only mount
  // refuses everyone): a file is created and removed again.
  std::string probe = (folder / ".flowsim-export.XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0)
    throw std::invalid_argument("cannot write in " + shown + ": " + std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
}

}  // namespace flowsim
