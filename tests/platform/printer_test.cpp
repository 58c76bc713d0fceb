#include "platform/printer.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace flowsim
