// Every file the program writes, with something other than a regular file
// standing at its name: a character device is written into, a FIFO, a
// folder or a socket is refused with a message, and none is ever replaced
// or waited on. The real program runs each case with a time limit, so a
// write that waits fails its case instead of holding the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::kDefaultSetup;
using testing::ScratchDir;

enum class Special { kDevice, kFifo, kFolder, kSocket };

const char* name_of(Special kind) {
  switch (kind) {
    case Special::kDevice:
      return "character device";
    case Special::kFifo:
      return "FIFO";
    case Special::kFolder:
      return "folder";
    case Special::kSocket:
      return "socket";
  }
  return "?";
}

// The device numbers of /dev/null: a node made in the scratch folder, so
// that no system file is ever touched.
const dev_t kNullDevice = makedev(1, 3);

// Makes the special file; false (with the reason) when this machine cannot.
bool make_special(const std::filesystem::path& path, Special kind, std::string& why_not) {
  switch (kind) {
    case Special::kDevice:
      if (::geteuid() != 0) {
        why_not = "device nodes need root";
        return false;
      }
      if (::mknod(path.c_str(), S_IFCHR | 0666, kNullDevice) != 0) {
        why_not = std::string("mknod: ") + std::strerror(errno);
        return false;
      }
      // A folder on a file system mounted nodev cannot open its devices.
      if (const int fd = ::open(path.c_str(), O_WRONLY); fd >= 0) {
        ::close(fd);
        return true;
      }
      why_not = "devices cannot be opened here (nodev)";
      return false;
    case Special::kFifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case Special::kFolder:
      return std::filesystem::create_directory(path);
    case Special::kSocket:
      if (!testing::make_socket_file(path))
        why_not = "no socket can be bound at " + path.string();
      return why_not.empty();
  }
  return false;
}

// Whether what stands at the name is still the special file that was made.
bool still_there(const std::filesystem::path& path, Special kind) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return false;
  switch (kind) {
    case Special::kDevice:
      return S_ISCHR(st.st_mode) && st.st_rdev == kNullDevice;
    case Special::kFifo:
      return S_ISFIFO(st.st_mode);
    case Special::kFolder:
      return S_ISDIR(st.st_mode);
    case Special::kSocket:
      return S_ISSOCK(st.st_mode);
  }
  return false;
}

// All that the program told: standard error and every snapshot's screen.
std::string told(const std::filesystem::path& dir, const testing::RunResult& result) {
  std::string text = result.stderr_;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "snaps", ec)) {
    if (entry.path().extension() == ".txt")
      text += testing::read_file(entry.path());
  }
  return text;
}

struct Output {
  const char* what;
  const char* name;    // the output's name in the working folder
  const char* args;    // a batch run's arguments; empty for a key script
  std::string script;  // the key script of a headless run
  int written_status;  // the exit status when the output is written into a device
};

const Output kOutputs[] = {
    {"--restart-out", "R.DAT", "--batch FLOW --until .02 --restart-out R.DAT", "", 0},
    {"an export file", "out/FIELDS_0001.vti", "--batch FLOW --until .02 --export out", "", 0},
    {"the probe file", "out/PROBES.csv", "--batch FLOW --until .02 --export out --probe .5,.5", "",
     0},
    {"a field picture", "out/FIELDS_0001-field.png",
     "--batch FLOW --until .02 --export out --field-view --field-size 64x64", "", 0},
    {"a snapshot", "snaps/pic.png", "", "<Snap pic><Space>", 3},
    {"a captured plot", "PLOT0001.PNG", "", "<Space>" + kDefaultSetup + "IC<Snap held>c<Snap end>E",
     0},
    {"RESTART.DAT at the menu", "RESTART.DAT", "", "<Space>" + kDefaultSetup + "IIS<Snap saved>E",
     0},
    {"a setup save", "SV.DAT", "",
     "<Space><Enter><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>SV<Enter><Snap save><Enter>IIE", 0},
};

TEST(OutputTargets, ADeviceIsWrittenIntoAndAnythingElseRefusedNeverReplacedNorWaitedOn) {
  for (const Output& output : kOutputs) {
    for (const Special kind :
         {Special::kDevice, Special::kFifo, Special::kFolder, Special::kSocket}) {
      SCOPED_TRACE(std::string(output.what) + " at a " + name_of(kind));
      ScratchDir dir;
      // A run of one plot: the end time .02 is before the second.
      testing::write_file(dir / "FLOW.DAT", testing::flow_dat_with({{"TWFIN", ".02"}}));
      const std::filesystem::path target = dir / output.name;
      std::filesystem::create_directories(target.parent_path());
      std::string why_not;
      if (!make_special(target, kind, why_not)) {
        ASSERT_NE(why_not, "") << "cannot make the special file";
        std::cout << "[  SKIPPED ] " << output.what << " at a " << name_of(kind) << ": " << why_not
                  << "\n";
        continue;
      }
      const auto result = *output.args != '\0'
                              ? testing::run_flowsim(dir.path(), output.args, 60)
                              : testing::run_headless(dir.path(), output.script, "", 60);
      EXPECT_FALSE(result.timed_out) << "the program waited on it";
      EXPECT_TRUE(still_there(target, kind)) << "it was replaced";
      const std::string text = told(dir.path(), result);
      if (kind == Special::kDevice) {
        EXPECT_EQ(result.status, output.written_status) << text;
        for (const char* error : {"Bad file name", "Path/File access error", "Disk full"})
          EXPECT_EQ(text.find(error), std::string::npos) << text;
      } else {
        const char* error = kind == Special::kFolder ? "Path/File access error" : "Bad file name";
        EXPECT_NE(text.find(error), std::string::npos) << text;
      }
    }
  }
}

}  // namespace
}  // namespace flowsim
