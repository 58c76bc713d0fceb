#include "platform/printer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

TEST(Printer, AppendsBytesUnchangedWithCrLfAndTabs) {
  testing::ScratchDir dir;
  testing::write_file(dir / "P.TXT", "earlier\r\n");
  {
    Printer p(dir / "P.TXT");
    p.tab(19);
    p.write("\x0eZ");
    p.write_line();
    p.write("ab");
    p.tab(2);  // already past column 2: nothing
    p.write_line("c");
  }
  EXPECT_EQ(testing::read_file(dir / "P.TXT"),
            "earlier\r\n" + std::string(18, ' ') + "\x0eZ\r\nabc\r\n");
}

TEST(Printer, AFileThatCannotBeOpenedIsADeviceTimeout) {
  testing::ScratchDir dir;
  Printer p(dir / "missing-folder" / "P.TXT");
  try {
    p.write("x");
    FAIL() << "no error";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kDeviceTimeout);
  }
}

// A FIFO that nobody reads is a printer that is not ready: reported at once,
// not waited on. With a reader behind it, the bytes go through.
TEST(Printer, AFifoWithNoReaderIsADeviceTimeoutAtOnce) {
  testing::ScratchDir dir;
  const auto fifo = dir / "LPT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    Printer p(fifo);
    try {
      p.write("x");
      FAIL() << "no error";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kDeviceTimeout);
    }
  }
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Printer p(fifo);
  p.write_line("ok");
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_STREQ(got, "ok\r\n");
  ::close(reader);
}

}  // namespace
}  // namespace flowsim
