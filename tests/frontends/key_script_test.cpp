#include "frontends/headless/key_script.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace flowsim {
namespace {

using Kind = ScriptItem::Kind;

TEST(KeyScript, CharactersTagsAndLineEnds) {
  const auto items =
      parse_key_script("a <Space><Lt>\r\n<Enter><Esc><Bksp><Up><Down><PgUp><PgDn>\n");
  const std::string expected[] = {"a",
                                  " ",
                                  " ",
                                  "<",
                                  "\r",
                                  "\x1b",
                                  "\b",
                                  "\0H",
                                  std::string("\0P", 2),
                                  std::string("\0I", 2),
                                  std::string("\0Q", 2)};
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, Kind::kKey);
    if (i == 7)
      EXPECT_EQ(items[i].key, std::string("\0H", 2));
    else
      EXPECT_EQ(items[i].key, expected[i]) << i;
  }
}

TEST(KeyScript, SnapshotsAndCycleTaggedKeys) {
  const auto items = parse_key_script("<Snap title><Cycle 12><Esc>O");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, Kind::kSnap);
  EXPECT_EQ(items[0].name, "title");
  EXPECT_EQ(items[1].kind, Kind::kCycleKey);
  EXPECT_EQ(items[1].cycle, 12);
  EXPECT_EQ(items[1].key, "\x1b");
  EXPECT_EQ(items[2].kind, Kind::kKey);
}

TEST(KeyScript, MalformedScriptsAreRefused) {
  for (const char* bad : {"<Nope>", "a<Enter", "<Cycle x>a", "<Cycle 3>", "<Snap ../x>"})
    EXPECT_THROW(parse_key_script(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace flowsim
