#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
