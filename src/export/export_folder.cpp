// The export folder: made ready at start-up, and held by one run at a time.
//
// Two runs exporting into one folder would write over each other's numbered
// files and list each other's files in their collections. So a run holds a
// lock on the file .flowsim.lock in the folder (which holds its process id)
// for as long as it lives; the kernel lets go of it when the process ends,
// however it ends, so no lock is ever left behind by a crash.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/export_settings.hpp"

namespace flowsim {
namespace {

constexpr const char* kLockFile = ".flowsim.lock";

// The lock files this process holds, by device and inode: the lock belongs
// to the process (a second lock taken on a new opening of the same file
// would be refused as another run's), so it is kept process-wide and open
// until the process ends.
struct HeldLock {
  dev_t device;
  ino_t inode;
  int fd;
};
std::vector<HeldLock> held_locks;

bool held_by_this_process(const struct stat& st) {
  for (const HeldLock& held : held_locks) {
    if (held.device == st.st_dev && held.inode == st.st_ino)
      return true;
  }
  return false;
}

void lock_export_folder(const std::filesystem::path& folder, const std::string& shown) {
  const std::string lock = (folder / kLockFile).string();
  if (struct stat st{}; ::stat(lock.c_str(), &st) == 0 && held_by_this_process(st))
    return;
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = fd < 0 ? errno : EINVAL;
    if (fd >= 0)
      ::close(fd);
    throw std::invalid_argument("cannot lock " + shown + ": " + lock + ": " +
                                (err == EINVAL ? "not a regular file" : std::strerror(err)));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (err != EWOULDBLOCK)
      throw std::invalid_argument("cannot lock " + shown + ": " + std::strerror(err));
    std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    holder = holder.substr(0, holder.find_first_not_of("0123456789"));
    throw std::invalid_argument(shown + " is in use by another run" +
                                (holder.empty() ? std::string() : " (process " + holder + ")") +
                                ": give each run a folder of its own");
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // The lock holds whether or not the note of who holds it could be written.
  [[maybe_unused]] const bool noted =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
  held_locks.push_back({st.st_dev, st.st_ino, fd});
}

}  // namespace

void open_export_folder(const ExportSettings& settings) {
  if (settings.folder.empty())
    throw std::invalid_argument("--export needs a folder name");
  open_output_folder(settings.folder, "the export folder");
  lock_export_folder(settings.folder, "the export folder " + settings.folder.string());
}

void open_output_folder(const std::filesystem::path& folder, const std::string& what) {
  const std::string shown = what + " " + folder.string();
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec)) &&
      !std::filesystem::exists(folder, ec))
    throw std::invalid_argument(shown + " is a link to nothing");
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
