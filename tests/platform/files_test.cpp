#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

#include "core/errors.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

ErrorCode error_of(auto&& action) {
  try {
    action();
  } catch (const SystemError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no error";
  return ErrorCode::kDeviceIOError;
}

TEST(ItemReader, ReadsQuotedAndBareTextsAcrossCommasAndLineEnds) {
  auto r = ItemReader::from_bytes("\"FLOW\", 4 \r\n\"a, b \",  bare text  ,\r\n,last\r\n");
  EXPECT_EQ(r.read_text(), "FLOW");
  EXPECT_EQ(r.read_number(), 4.0f);
  EXPECT_EQ(r.read_text(), "a, b ");
  EXPECT_EQ(r.read_text(), "bare text");
  EXPECT_EQ(r.read_text(), "");
  EXPECT_EQ(r.read_text(), "");
  EXPECT_EQ(r.read_text(), "last");
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(error_of([&] { r.read_text(); }), ErrorCode::kInputPastEnd);
}

TEST(ItemReader, NumbersAreSeparatedByBlanksAndByte26EndsTheFile) {
  auto r = ItemReader::from_bytes(" 1  2  1.5 -2  0 \r\n 3 \x1a 4 5");
  for (float expected : {1.0f, 2.0f, 1.5f, -2.0f, 0.0f, 3.0f})
    EXPECT_EQ(r.read_number(), expected);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(error_of([&] { r.read_number(); }), ErrorCode::kInputPastEnd);
}

TEST(ItemReader, AnItemThatIsNotANumberIsATypeMismatch) {
  auto r = ItemReader::from_bytes("12ABC 3");
  EXPECT_EQ(error_of([&] { r.read_number(); }), ErrorCode::kTypeMismatch);
}

TEST(ParseNumber, AcceptsExactlyOneNumber) {
  const struct {
    const char* text;
    bool ok;
    float value;
  } cases[] = {{"1.5", true, 1.5f},    {" -2 ", true, -2.0f}, {".5", true, 0.5f},
               {"1E3", true, 1000.0f}, {"1d-2", true, 0.01f}, {"+7.", true, 7.0f},
               {"abc", false, 0},      {"1 2", false, 0},     {"1E", false, 0},
               {"", false, 0},         {"-", false, 0},       {"1e39", false, 0},
               {"12ABC", false, 0}};
  for (const auto& c : cases) {
    Real v = -99;
    EXPECT_EQ(parse_number(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(CheckFileName, RefusesNamesThatReachOutsideTheWorkingFolder) {
  for (const char* good : {"FLOW.DAT", ".DAT", "RUN2.DAT", "my case.DAT"})
    EXPECT_NO_THROW(check_file_name(good)) << good;
  for (const char* bad :
       {"", ".", "..", "../FLOW.DAT", "/etc/passwd", "A\\B.DAT", "C:X.DAT", "A\nB"})
    EXPECT_EQ(error_of([&] { check_file_name(bad); }), ErrorCode::kBadFileName) << bad;
}

class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST_F(WorkingFolder, SafeWriterReplacesTheTargetOnlyOnCommit) {
  testing::write_file("OUT.DAT", "old");
  {
    SafeFileWriter w("OUT.DAT");
    w.write_line("new");
  }  // not committed: the old file stands and no temporary file is left
  EXPECT_EQ(testing::read_file("OUT.DAT"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
  SafeFileWriter w("OUT.DAT");
  w.write_line("new");
  w.commit();
  EXPECT_EQ(testing::read_file("OUT.DAT"), "new\r\n");
}

TEST_F(WorkingFolder, MissingFilesAndFoldersGiveTheirMessages) {
  EXPECT_EQ(error_of([] { ItemReader r("NONE.DAT"); }), ErrorCode::kFileNotFound);
  std::filesystem::create_directory("SUB.DAT");
  EXPECT_EQ(error_of([] { ItemReader r("SUB.DAT"); }), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(error_of([] { SafeFileWriter w("../X.DAT"); }), ErrorCode::kBadFileName);
}

// Only a regular file is opened for reading; anything else behind a name is
// refused at once, never waited on (a FIFO with no writer would hold open()).
TEST_F(WorkingFolder, OnlyRegularFilesAreOpenedForReading) {
  std::filesystem::create_directory("FOLDER.DAT");
  ASSERT_EQ(::mkfifo("FIFO.DAT", 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "SOCKET.DAT");
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::filesystem::create_symlink("/dev/zero", "DEVICE.DAT");
  testing::write_file("REAL.DAT", "1 2\r\n");
  std::filesystem::create_symlink("REAL.DAT", "LINK.DAT");
  const struct {
    const char* name;
    std::optional<ErrorCode> error;
  } cases[] = {
      {"FOLDER.DAT", ErrorCode::kPathFileAccessError},
      {"FIFO.DAT", ErrorCode::kBadFileName},
      {"SOCKET.DAT", ErrorCode::kBadFileName},
      {"DEVICE.DAT", ErrorCode::kBadFileName},
      {"LINK.DAT", std::nullopt},  // a link to a regular file is that file
  };
  for (const auto& c : cases) {
    if (c.error) {
      EXPECT_EQ(error_of([&] { ItemReader r(c.name); }), *c.error) << c.name;
    } else {
      ItemReader r(c.name);
      EXPECT_EQ(r.read_number(), 1.0f) << c.name;
    }
  }
  ::close(sock);
}

// The reader takes the file in blocks: items that straddle a block's end,
// and byte 26 in a later block, read as from one piece.
TEST_F(WorkingFolder, ItemsAcrossTheBlocksOfALargeFileReadAsOne) {
  std::string bytes;
  for (int k = 0; bytes.size() < 300000; ++k)
    bytes += " " + std::to_string(k) + ".5 ,\"text " + std::to_string(k) + "\"\r\n";
  testing::write_file("BIG.DAT", bytes + "\x1a 7");
  ItemReader r("BIG.DAT");
  EXPECT_EQ(r.file_size(), bytes.size() + 3);
  int k = 0;
  while (!r.at_end()) {
    ASSERT_EQ(r.read_number(), static_cast<Real>(k + 0.5)) << k;
    ASSERT_EQ(r.read_text(), "text " + std::to_string(k)) << k;
    ++k;
  }
  EXPECT_GT(k, 10000);
  // An item too long to be any number is no number, and is not kept.
  testing::write_file("LONG.DAT", std::string(200000, '1'));
  ItemReader l("LONG.DAT");
  EXPECT_EQ(error_of([&] { l.read_number(); }), ErrorCode::kTypeMismatch);
}

// A save ended by SIGTERM half way leaves the old file whole and no
// temporary file beside it, whichever kind of temporary the save used; a
// nameless one is not left even by SIGKILL.
TEST_F(WorkingFolder, ASaveEndedBySigtermLeavesNoTemporaryFile) {
  for (const auto kind :
       {SafeFileWriter::Temporary::kNamed, SafeFileWriter::Temporary::kUnnamedWhereSupported}) {
    testing::write_file("RESTART.DAT", "old");
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      SafeFileWriter out("RESTART.DAT", kind);
      const std::string block(1 << 20, 'x');
      // 16 MB written, the parent is told (and whether a named temporary
      // stands), then more until the signal comes; 1 GB at most.
      for (int mb = 0; mb < 1024; ++mb) {
        out.write(block);
        if (mb == 16) {
          const char named = out.temporary_name().empty() ? 'u' : 'n';
          if (::write(progress[1], &named, 1) != 1)
            ::_exit(4);
        }
      }
      ::_exit(5);
    }
    ::close(progress[1]);
    char named = 0;
    ASSERT_EQ(::read(progress[0], &named, 1), 1);
    ::close(progress[0]);
    if (kind == SafeFileWriter::Temporary::kNamed) {
      EXPECT_EQ(named, 'n');
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              named == 'n' ? 2 : 1);
    const int signal = named == 'u' ? SIGKILL : SIGTERM;
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(testing::read_file("RESTART.DAT"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// A batch run takes SIGTERM with a handler of its own and saves after its
// cycle: a SIGTERM during the write of a named temporary is passed on to
// that handler, and the write goes on and lands, its temporary kept.
volatile std::sig_atomic_t stop_noted = 0;
extern "C" void note_stop(int) {
  stop_noted = 1;
}

TEST_F(WorkingFolder, ASaveGoesOnWhenTheProgramsOwnHandlerTakesTheSignal) {
  testing::write_file("RESTART.DAT", "old");
  int progress[2];
  ASSERT_EQ(::pipe(progress), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(progress[0]);
    struct sigaction own {};
    own.sa_handler = note_stop;
    ::sigemptyset(&own.sa_mask);
    ::sigaction(SIGTERM, &own, nullptr);
    SafeFileWriter out("RESTART.DAT", SafeFileWriter::Temporary::kNamed);
    const std::string block(1 << 20, 'x');
    int mb = 0;
    for (; mb < 16; ++mb)
      out.write(block);
    if (::write(progress[1], "n", 1) != 1)
      ::_exit(4);
    // Written on until the handler has seen the signal, and 4 MB more.
    for (; stop_noted == 0 && mb < 1024; ++mb)
      out.write(block);
    for (int more = 0; more < 4; ++more, ++mb)
      out.write(block);
    out.commit();
    // The handler of the writer's own is gone with the temporary.
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    if (after.sa_handler != note_stop)
      ::_exit(6);
    ::_exit(stop_noted != 0 ? mb : 5);
  }
  ::close(progress[1]);
  char named = 0;
  ASSERT_EQ(::read(progress[0], &named, 1), 1);
  ::close(progress[0]);
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  const int written_mb = WEXITSTATUS(status);
  ASSERT_GE(written_mb, 20) << "exit status " << written_mb;
  EXPECT_EQ(std::filesystem::file_size("RESTART.DAT"), static_cast<std::uintmax_t>(written_mb)
                                                           << 20);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

// What stands at a save's name: a device is written into (no temporary, no
// rename), the rest refused and left as it was; a link is replaced, and the
// file it names is left alone.
TEST_F(WorkingFolder, ASaveWritesIntoADeviceAndRefusesWhatItMustNotReplace) {
  std::filesystem::create_directory("FOLDER.DAT");
  ASSERT_EQ(::mkfifo("FIFO.DAT", 0600), 0);
  ASSERT_TRUE(testing::make_socket_file("SOCKET.DAT"));
  testing::write_file("REAL.DAT", "kept");
  std::filesystem::create_symlink("REAL.DAT", "LINK.DAT");
  const struct {
    const char* name;
    std::optional<ErrorCode> error;
    const char* detail;
  } cases[] = {
      {"FOLDER.DAT", ErrorCode::kPathFileAccessError, "FOLDER.DAT is a folder"},
      {"FIFO.DAT", ErrorCode::kBadFileName, "FIFO.DAT is a FIFO"},
      {"SOCKET.DAT", ErrorCode::kBadFileName, "SOCKET.DAT is a socket"},
      {"LINK.DAT", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = std::filesystem::symlink_status(c.name).type();
    if (c.error) {
      try {
        SafeFileWriter w(c.name);
        ADD_FAILURE() << "not refused";
      } catch (const SystemError& e) {
        EXPECT_EQ(e.code(), *c.error);
        EXPECT_EQ(std::string(e.what()), std::string(e.message()) + ": " + c.detail);
      }
      EXPECT_EQ(std::filesystem::symlink_status(c.name).type(), before);
    } else {
      SafeFileWriter w(c.name);
      w.write("new");
      w.commit();
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(c.name)));
      EXPECT_EQ(testing::read_file(c.name), "new");
      EXPECT_EQ(testing::read_file("REAL.DAT"), "kept");
    }
  }
  if (::geteuid() != 0)
    GTEST_SKIP() << "device nodes need root";
  // Made here, with the numbers of /dev/null and /dev/full.
  ASSERT_EQ(::mknod("NULL.DAT", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod("FULL.DAT", S_IFCHR | 0666, makedev(1, 7)), 0);
  if (const int fd = ::open("NULL.DAT", O_WRONLY); fd < 0)
    GTEST_SKIP() << "devices cannot be opened in " << std::filesystem::current_path();
  else
    ::close(fd);
  {
    SafeFileWriter w("NULL.DAT");
    EXPECT_TRUE(w.temporary_name().empty());
    w.write(std::string(1 << 20, 'x'));
    w.commit();
  }
  SafeFileWriter full("FULL.DAT");
  EXPECT_EQ(error_of([&] {
              full.write(std::string(1 << 20, 'x'));
              full.commit();
            }),
            ErrorCode::kDiskFull);
  for (const char* device : {"NULL.DAT", "FULL.DAT"})
    EXPECT_TRUE(std::filesystem::is_character_file(device)) << device;
  // Nothing but the special files and the two regular ones.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            7);
}

// prepare() does all but the rename: a save dropped after it leaves the old
// file and no temporary; commit() after it puts the new file in place.
TEST_F(WorkingFolder, APreparedSaveLandsOnlyAtCommit) {
  for (const auto kind :
       {SafeFileWriter::Temporary::kNamed, SafeFileWriter::Temporary::kUnnamedWhereSupported}) {
    testing::write_file("OUT.DAT", "old");
    {
      SafeFileWriter w("OUT.DAT", kind);
      w.write("new");
      w.prepare();
      EXPECT_EQ(testing::read_file("OUT.DAT"), "old");
    }
    EXPECT_EQ(testing::read_file("OUT.DAT"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1);
    SafeFileWriter w("OUT.DAT", kind);
    w.write("new");
    w.prepare();
    w.commit();
    EXPECT_EQ(testing::read_file("OUT.DAT"), "new");
  }
}

// A series file that cannot take more (here the file size limit) ends with
// its last whole lines, never with part of the lines that did not fit.
TEST_F(WorkingFolder, ASeriesFileThatFillsUpEndsWithWholeLines) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SeriesFile file("SERIES.csv");
    const std::string lines = std::string(29, 'a') + "\n" + std::string(29, 'b') + "\n";
    for (int k = 0; k < 100; ++k) {
      try {
        file.append(lines);
      } catch (const SystemError&) {
        ::_exit(k);
      }
    }
    ::_exit(100);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 16 blocks of 60 bytes fit in 1000; the 17th is taken out again.
  EXPECT_EQ(WEXITSTATUS(status), 16);
  EXPECT_EQ(std::filesystem::file_size("SERIES.csv"), 16u * 60);
}

// A series file is created afresh in a regular file, written into a device,
// and refused at once at a FIFO (with or without a reader) or a folder.
TEST_F(WorkingFolder, ASeriesFileNeverWaitsOnAFifo) {
  testing::write_file("OLD.csv", "old lines\n");
  {
    SeriesFile file("OLD.csv");
    file.append("new\n");
  }
  EXPECT_EQ(testing::read_file("OLD.csv"), "new\n");
  SeriesFile::check("OLD.csv");
  EXPECT_EQ(testing::read_file("OLD.csv"), "new\n") << "a check empties nothing";
  ASSERT_EQ(::mkfifo("FIFO.csv", 0600), 0);
  EXPECT_EQ(error_of([] { SeriesFile file("FIFO.csv"); }), ErrorCode::kBadFileName);
  const int reader = ::open("FIFO.csv", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(error_of([] { SeriesFile file("FIFO.csv"); }), ErrorCode::kBadFileName);
  ::close(reader);
  std::filesystem::create_directory("FOLDER.csv");
  EXPECT_EQ(error_of([] { SeriesFile::check("FOLDER.csv"); }), ErrorCode::kPathFileAccessError);
}

// A name that is a link to nothing, or a link in a loop, says so.
TEST_F(WorkingFolder, ALinkToNothingIsNamedAsSuch) {
  std::filesystem::create_symlink("NOWHERE.DAT", "DANGLING.DAT");
  std::filesystem::create_symlink("LOOP.DAT", "LOOP.DAT");
  const struct {
    const char* name;
    ErrorCode error;
    const char* what;
  } cases[] = {
      {"DANGLING.DAT", ErrorCode::kFileNotFound,
       "File not found: DANGLING.DAT is a link to nothing"},
      {"LOOP.DAT", ErrorCode::kBadFileName, "Bad file name: LOOP.DAT is a link in a loop"},
  };
  for (const auto& c : cases) {
    try {
      ReadableFile file(c.name);
      ADD_FAILURE() << c.name << " opened";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.code(), c.error) << c.name;
      EXPECT_STREQ(e.what(), c.what);
    }
  }
}

// Where a temporary file has a name, kill -9 can leave it; the next save of
// the same file clears it, but never one that a save still writes (locked)
// or has just made, nor the temporaries of another file.
TEST_F(WorkingFolder, ASaveClearsTheTemporaryFilesThatAKilledSaveOfTheSameFileLeft) {
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {".OUT.DAT.abc123", ".OUT.DAT.locked", ".OTHER.DAT.abc123",
                           ".OUT.DAT.abc1234", ".OUT.DAT.fresh0"}) {
    testing::write_file(name, "left");
    if (std::string(name) != ".OUT.DAT.fresh0")
      std::filesystem::last_write_time(name, old);
  }
  const int locked = ::open(".OUT.DAT.locked", O_RDONLY);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  SafeFileWriter w("OUT.DAT");
  w.write_line("new");
  w.commit();
  ::close(locked);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"OUT.DAT", ".OUT.DAT.locked", ".OTHER.DAT.abc123",
                                         ".OUT.DAT.abc1234", ".OUT.DAT.fresh0"}));
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

class SavedFileMode : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  static std::filesystem::perms mode_of(const char* name) {
    return std::filesystem::status(name).permissions() & std::filesystem::perms::all;
  }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST_F(SavedFileMode, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
  using std::filesystem::perms;
  const mode_t mask = ::umask(022);
  {
    SafeFileWriter w("NEW.DAT");
    w.write_line("x");
    w.commit();
  }
  EXPECT_EQ(mode_of("NEW.DAT"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  std::filesystem::permissions(
      "NEW.DAT", perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  {
    SafeFileWriter w("NEW.DAT");
    w.write_line("y");
    w.commit();
  }
  EXPECT_EQ(mode_of("NEW.DAT"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  ::umask(mask);
}

TEST(ParseNumber, RoundsTheDecimalTextOnceToSinglePrecision) {
  Real v = 0;
  // Just above the halfway point between 1 and the next single: rounding
  // through double first would give 1.
  ASSERT_TRUE(parse_number("1.00000005960464477539062500001", v));
  EXPECT_EQ(v, std::nextafter(1.0f, 2.0f));
  // Rounds to the largest single rather than overflowing.
  ASSERT_TRUE(parse_number("3.4028235E38", v));
  EXPECT_EQ(v, std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace flowsim
