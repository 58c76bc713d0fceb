#include "setup/setup_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/errors.hpp"
#include "setup/setup_fixtures.hpp"
#include "setup/value_lines.hpp"

namespace flowsim {
namespace {

using testing::FixtureLine;
using testing::FixturePage;
using testing::read_file;
using testing::runnable_pages;
using testing::setup_file_bytes;
using testing::WorkingFolder;
using testing::write_file;

// Only the part before the first dot counts, so A.B.C gives A.DAT and not A.B.DAT. When that part
// is empty, as for .XYZ, loading falls back to FLOW.DAT. Blanks are kept, both leading and inner.
TEST(FileNameRule, LoadCutsAtTheFirstDotAndDefaultsToFlowDat) {
  const struct {
    const char* typed;
    const char* file;
  } cases[] = {{"", "FLOW.DAT"},      {"MYCASE", "MYCASE.DAT"}, {"MYCASE.TXT", "MYCASE.DAT"},
               {".XYZ", "FLOW.DAT"},  {"A.B.C", "A.DAT"},       {"my case", "my case.DAT"},
               {" lead", " lead.DAT"}};
  for (const auto& c : cases)
    EXPECT_EQ(load_file_name(c.typed), c.file) << '"' << c.typed << '"';
}

// Saving has no default name. Empty text gives nullopt, yet "." counts as typed: its cut is empty
// and .DAT is appended to nothing. Loading would turn the same text into FLOW.DAT.
TEST(FileNameRule, SaveNeedsATypedTextAndAppendsDatEvenToAnEmptyCut) {
  EXPECT_EQ(save_file_name(""), std::nullopt);
  EXPECT_EQ(save_file_name("RUN2.OLD"), "RUN2.DAT");
  EXPECT_EQ(save_file_name("."), ".DAT");
  EXPECT_EQ(save_file_name(".XYZ"), ".DAT");
  EXPECT_EQ(save_file_name("run"), "run.DAT");
}

// Call this only while a WorkingFolder is alive: it overwrites CASE.DAT in the current folder, and
// that file stays there and counts in later folder listings. The check inside is non-fatal, since
// ASSERT macros cannot be used in a function that returns a value, so after a failed load the
// caller still gets the tables.
SetupTables loaded(const std::string& bytes) {
  write_file("CASE.DAT", bytes);
  SetupTables t;
  const LoadResult r = load_setup_file("CASE.DAT", t);
  EXPECT_EQ(r.kind, LoadResult::kLoaded) << r.reason;
  return t;
}

TEST(SaveFormat, HeaderOfFourPagesIsTheTwelveBytes) {
  SetupTables t;
  t.HEADWORD = "FLOW";
  t.NPAGES = 4;
  const std::string bytes = format_setup_file(t);
  // Six bytes for the quoted word, a comma, a blank, the digit 4, a blank and CR LF make twelve.
  // The substr is needed because the record of page 1 follows even though no page was filled in.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x22\x46\x4C\x4F\x57\x22\x2C\x20\x34\x20\x0D\x0A"));
}

TEST(SaveFormat, QuotesTitlesAndLabelsOnlyAndEndsWithTheLastLine) {
  SetupTables t;
  t.HEADWORD = "FLOW";
  t.NPAGES = 2;
  // The comma in the title and the one in the label are harmless because both texts are written
  // between quotes. Values and allowed texts are written bare.
  t.PTITLE[1] = "ONE, TWO";
  t.PCOUNT[1] = 1;
  t.LLABEL[1] = "A, B =";
  t.LVALUE[1] = "-1.5E3";
  t.LALLOW[1] = "0123456789.-E";
  t.PTITLE[2] = "EMPTY PAGE";
  t.PCOUNT[2] = 0;
  // NPAGES is 2, so this title lies past the last page and must not reach the output.
  t.PTITLE[3] = "NOT WRITTEN";
  EXPECT_EQ(format_setup_file(t),
            "\"FLOW\", 2 \r\n"
            "\"ONE, TWO\", 1 \r\n"
            "\"A, B =\",-1.5E3,0123456789.-E\r\n"
            "\"EMPTY PAGE\", 0 \r\n");
}

// A page count of 0 still yields two records, the header and page 1. Such a file does not load
// back, since the loader refuses a count of 0 with "The file has no pages".
TEST(SaveFormat, FirstPageIsWrittenEvenWithoutPages) {
  SetupTables t;
  t.HEADWORD = "FLOW";
  t.NPAGES = 0;
  t.PTITLE[1] = "ONLY";
  EXPECT_EQ(format_setup_file(t), "\"FLOW\", 0 \r\n\"ONLY\", 0 \r\n");
}

TEST(LoadAndSave, UnchangedSaveWritesTheLoadedBytesAndLoadsBackToTheSameTables) {
  WorkingFolder folder;
  const std::string bytes = setup_file_bytes(runnable_pages());
  const SetupTables first = loaded(bytes);
  EXPECT_EQ(first.HEADWORD, "FLOW");
  EXPECT_EQ(first.NPAGES, 5);
  EXPECT_EQ(first.LLABEL[9], "L9 =");
  EXPECT_EQ(first.LVALUE[13], ".001");
  EXPECT_EQ(first.LLABEL[33], "Finish");
  EXPECT_EQ(first.LVALUE[33], "");
  // The typed extension is dropped by the save name rule, so the copy is read back as COPY.DAT.
  ASSERT_TRUE(save_setup_file("COPY.TXT", first));
  EXPECT_EQ(read_file("COPY.DAT"), bytes);
  SetupTables second;
  ASSERT_EQ(load_setup_file("COPY.DAT", second).kind, LoadResult::kLoaded);
  EXPECT_EQ(second, first);
}

TEST(LoadAndSave, EditedValueIsSavedAndItemsSpreadOverLinesReadAlike) {
  WorkingFolder folder;
  std::vector<FixturePage> pages = runnable_pages();
  std::string bytes = setup_file_bytes(pages);
  // Items may be spread over lines in any way: join every record with commas.
  std::string joined = bytes;
  // Each pass removes one CR LF, so the loop ends when none is left. The last line end becomes a
  // trailing comma, which the loader has to tolerate.
  for (std::size_t at; (at = joined.find("\r\n")) != std::string::npos;)
    joined.replace(at, 2, ",");
  SetupTables t = loaded(joined);
  EXPECT_EQ(t, loaded(bytes));
  t.LVALUE[1] = "12";
  ASSERT_TRUE(save_setup_file("EDIT", t));
  pages[0].lines[0].value = "12";
  EXPECT_EQ(read_file("EDIT.DAT"), setup_file_bytes(pages));
}

TEST(LoadAndSave, PageWithoutLinesMovesNoLineNumbers) {
  WorkingFolder folder;
  std::vector<FixturePage> pages = runnable_pages();
  pages.insert(pages.begin() + 1, FixturePage{"NOTHING HERE", {}});
  const SetupTables t = loaded(setup_file_bytes(pages));
  EXPECT_EQ(t.NPAGES, 6);
  EXPECT_EQ(t.PCOUNT[2], 0);
  EXPECT_EQ(t.PTITLE[3], "PAGE 2");
  EXPECT_EQ(t.LLABEL[9], "L9 =");
}

// The PRESSURE line is the line beyond the 32 value lines named PRESSURE by
// its label; a file is saved back as it was loaded, with or without it.
TEST(LoadAndSave, ThePressureLineIsFoundByItsNameAndSavedBackAsItStands) {
  WorkingFolder folder;
  const struct {
    const char* what;
    std::vector<FixtureLine> page;  // a page before the exit page; none when empty
    std::optional<PressureMethod> method;
    std::vector<UnusableValue> bad;
  } cases[] = {
      {"no line", {}, std::nullopt, {}},
      {"M", {{"PRESSURE (S setup, M multigrid) =", "M", "SM"}}, PressureMethod::kMultigrid, {}},
      {"S, any case", {{"pressure =", "S", "SM"}}, PressureMethod::kSetup, {}},
      {"A", {{"PRESSURE =", "A", "SMA"}}, PressureMethod::kAuto, {}},
      {"name ends at (",
       {{"OTHER =", "1", "1"}, {"PRESSURE(S/M)", "M", "SM"}},
       PressureMethod::kMultigrid,
       {}},
      {"another name", {{"PRESSURES =", "M", "SM"}}, std::nullopt, {}},
      {"neither S nor M",
       {{"PRESSURE =", "X", "SMX"}},
       std::nullopt,
       {{"PRESSURE = X", "is not S, M or A"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FixturePage> pages = runnable_pages();
    if (!c.page.empty())
      pages.insert(pages.end() - 1, FixturePage{"PRESSURE METHOD", c.page});
    const std::string bytes = setup_file_bytes(pages);
    const SetupTables t = loaded(bytes);
    EXPECT_EQ(setup_pressure_method(t), c.method);
    InputParameters in;
    apply_value_lines(t, in);
    EXPECT_EQ(unusable_values(t, in), c.bad);
    EXPECT_EQ(format_setup_file(t), bytes);
  }
  // A value line is never the PRESSURE line, whatever its label.
  std::vector<FixturePage> pages = runnable_pages();
  pages[1].lines[5] = {"PRESSURE =", "M", "SM"};
  EXPECT_EQ(pressure_line(loaded(setup_file_bytes(pages))), 0);
}

TEST(LoadAndSave, EmptyTypedNameSavesNothing) {
  WorkingFolder folder;
  SetupTables t;
  EXPECT_FALSE(save_setup_file("", t));
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST(LoadAndSave, SaveReplacesAnOldFileAndAFailedSaveLeavesTheFolderAsItWas) {
  WorkingFolder folder;
  const SetupTables t = loaded(setup_file_bytes(runnable_pages()));
  write_file("OLD.DAT", "old contents");
  ASSERT_TRUE(save_setup_file("OLD", t));
  EXPECT_EQ(read_file("OLD.DAT"), setup_file_bytes(runnable_pages()));

  // A directory that is not empty cannot be replaced by a file, so the save fails on its target
  // name. The file inside keeps it non-empty and shows that nothing was deleted.
  std::filesystem::create_directory("BUSY.DAT");
  write_file("BUSY.DAT/inside", "kept");
  EXPECT_THROW(save_setup_file("BUSY", t), SystemError);
  EXPECT_EQ(read_file("BUSY.DAT/inside"), "kept");
  // EXPECT_THROW checks only the type, so the error code needs a catch block of its own.
  try {
    save_setup_file("A/B", t);
    FAIL() << "a name with a path separator was saved";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kBadFileName);
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
    ++entries;
  EXPECT_EQ(entries, 3);  // CASE.DAT, OLD.DAT, BUSY.DAT: no temporary file left behind
}

// A text that the file cannot carry is refused with the line and the fault,
// and nothing is written: the file would reload differently. The first case
// is how such a text arrives: a bare label holding a quote loads whole, but
// saved between quotes it would reload as "B".
TEST(LoadAndSave, TextsTheFileCannotCarryAreRefusedNamingTheLine) {
  WorkingFolder folder;
  std::vector<FixturePage> pages = runnable_pages();
  std::string bytes = setup_file_bytes(pages);
  // The replaced text is 7 bytes long, quotes included. The new label starts with B and not with a
  // quote, so it is read as a bare item up to the next comma and its quotes become part of the
  // text.
  bytes.replace(bytes.find("\"L23 =\""), 7, "B\" (top wall speed) =\"");
  const SetupTables base = loaded(setup_file_bytes(pages));
  const struct {
    char field;  // T: title of page `at`; L, V, A: label, value, allowed text of line `at`
    int at;
    std::string text;
    std::string refusal;
  } cases[] = {
      {'T', 2, "A \"B\"", "Page 2 title: a quote"},
      {'L', 9, "L9 \"", "Line 9 label: a quote"},
      {'V', 12, "1,5", "Line 12 value: a comma"},
      {'V', 12, "1\r\n5", "Line 12 value: a line end"},
      {'V', 12, "\"1", "Line 12 value: a leading quote"},
      {'V', 12, " 1", "Line 12 value: outer blanks"},
      {'V', 12, "1\t", "Line 12 value: outer blanks"},
      {'A', 31, "01234 ", "Line 31 allowed: outer blanks"},
      {'A', 33, "C\x1a", "Line 33 allowed: byte 26"},
  };
  // Each case spoils one text in a fresh copy of the good tables, so the refusal can only come
  // from that text. The direct check and the save must report the same words. OUT.DAT must not
  // exist until the final save of this test, or the exists check would fail.
  for (const auto& c : cases) {
    SetupTables t = base;
    (c.field == 'T'   ? t.PTITLE[c.at]
     : c.field == 'L' ? t.LLABEL[c.at]
     : c.field == 'V' ? t.LVALUE[c.at]
                      : t.LALLOW[c.at]) = c.text;
    EXPECT_EQ(unsaveable_text(t), c.refusal);
    const SaveResult result = save_setup_file("OUT", t);
    EXPECT_FALSE(result.saved) << c.refusal;
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_FALSE(std::filesystem::exists("OUT.DAT")) << c.refusal;
  }
  SetupTables quoted = loaded(bytes);
  EXPECT_EQ(quoted.LLABEL[23], "B\" (top wall speed) =\"");
  EXPECT_EQ(save_setup_file("OUT", quoted).refusal, "Line 23 label: a quote");
  // Blanks inside a value and quotes in an allowed text are carried as they are.
  SetupTables inner = base;
  // A quote is refused in a bare item only when it comes first, where it would open a quoted item.
  // Here it follows a 0, and the blank has text on both sides, so both survive the reload.
  inner.LVALUE[12] = "1 5";
  inner.LALLOW[12] = "0\"9";
  ASSERT_TRUE(save_setup_file("OUT", inner));
  EXPECT_EQ(loaded(read_file("OUT.DAT")), inner);
}

// A file larger than any the tables can hold is refused before it is read.
TEST(LoadAndSave, AFileOver64KBIsRefusedUnread) {
  WorkingFolder folder;
  std::string bytes = setup_file_bytes(runnable_pages());
  // Padding with blanks brings the file to exactly 65536 bytes, which still loads. One more blank
  // is enough for a refusal, so the limit itself is included.
  write_file("FULL.DAT", bytes + std::string(64 * 1024 - bytes.size(), ' '));
  SetupTables t;
  EXPECT_EQ(load_setup_file("FULL.DAT", t).kind, LoadResult::kLoaded);
  write_file("HUGE.DAT", bytes + std::string(64 * 1024 - bytes.size() + 1, ' '));
  const SetupTables before = t;
  const LoadResult result = load_setup_file("HUGE.DAT", t);
  EXPECT_EQ(result.kind, LoadResult::kRefused);
  EXPECT_EQ(result.reason, "Larger than 64 KB");
  EXPECT_EQ(t, before);
}

TEST(HeaderCheck, OnlyTheExactWordFlowIsAccepted) {
  WorkingFolder folder;
  std::string good = setup_file_bytes(runnable_pages());
  // Starts at the comma after the header word, so each case changes only the word and keeps a
  // complete, loadable remainder.
  const std::string rest = good.substr(good.find(','));
  const struct {
    std::string head;
    LoadResult::Kind kind;
  } cases[] = {{"\"FLOW\"", LoadResult::kLoaded},     {"FLOW", LoadResult::kLoaded},
               {"  \"FLOW\"", LoadResult::kLoaded},   {"\"flow\"", LoadResult::kWrongFile},
               {"\"FLOW \"", LoadResult::kWrongFile}, {"\"FL OW\"", LoadResult::kWrongFile},
               {"FLOWS", LoadResult::kWrongFile},     {"\"\"", LoadResult::kWrongFile}};
  for (const auto& c : cases) {
    write_file("H.DAT", c.head + rest);
    SetupTables t;
    EXPECT_EQ(load_setup_file("H.DAT", t).kind, c.kind) << c.head;
  }
}

// The word is judged before anything after it. The third text has no second item, so reading the
// page count first would raise an input error in place of kWrongFile. HEADWORD must not be
// overwritten by the rejected word.
TEST(HeaderCheck, AnyFileThatDoesNotBeginWithFlowIsAWrongFileWhateverFollows) {
  WorkingFolder folder;
  for (const char* bytes : {"2, 2, 0, 0, 0\r\n", "hello world", "\"TITLE\"\r\n"}) {
    write_file("X.DAT", bytes);
    SetupTables t;
    t.HEADWORD = "KEPT";
    EXPECT_EQ(load_setup_file("X.DAT", t).kind, LoadResult::kWrongFile) << bytes;
    EXPECT_EQ(t.HEADWORD, "KEPT");
  }
}

// A file that does not fit the tables or the screens is refused with what is
// wrong, and the tables keep what they held.
// A file past 9 pages or 35 lines loads when it carries heat lines, and is
// refused as ever when it does not.
TEST(HeatLines, RaiseTheCapacityOnlyForFilesThatCarryThem) {
  WorkingFolder folder;
  std::vector<FixturePage> pages = runnable_pages();
  FixturePage heat{"HEAT", {}};
  for (const char* name : {"KAPPA", "BETA", "TI", "TL", "TR", "TT", "TB"})
    heat.lines.push_back({std::string(name) + " =", "1", "0123456789.-E"});
  pages.insert(pages.end() - 1, heat);
  for (int k = 0; k < 5; ++k)
    pages.insert(pages.end() - 1, FixturePage{"MORE", {}});
  write_file("HOT.DAT", setup_file_bytes(pages));
  SetupTables t;
  ASSERT_EQ(load_setup_file("HOT.DAT", t).kind, LoadResult::kLoaded);
  EXPECT_EQ(t.NPAGES, 11);
  InputParameters in;
  apply_value_lines(t, in);
  EXPECT_TRUE(in.HEAT);
  EXPECT_EQ(format_setup_file(t), setup_file_bytes(pages));
  for (FixtureLine& line : pages[4].lines)
    line.label = "X" + line.label;
  write_file("COLD.DAT", setup_file_bytes(pages));
  const LoadResult cold = load_setup_file("COLD.DAT", t);
  EXPECT_EQ(cold.kind, LoadResult::kRefused);
  EXPECT_EQ(cold.reason, "More than 9 pages");
  pages.erase(pages.end() - 6, pages.end() - 1);
  write_file("COLD.DAT", setup_file_bytes(pages));
  EXPECT_EQ(load_setup_file("COLD.DAT", t).reason, "More than 35 lines");
}

// A file that does not fit the tables or the screens is refused with what is
// wrong, and the tables keep what they held.
TEST(BrokenFiles, AreRefusedWithAReasonAndLeaveTheTablesAlone) {
  WorkingFolder folder;
  const SetupTables before = loaded(setup_file_bytes(runnable_pages()));
  // Edits the pages before they are turned into bytes, so the counts in the file agree with the
  // lines that follow and only the limits are broken.
  auto with = [](auto change) {
    std::vector<FixturePage> pages = runnable_pages();
    change(pages);
    return setup_file_bytes(pages);
  };
  const std::string good = setup_file_bytes(runnable_pages());
  // Edits the finished bytes, so a count can disagree with the content. The searched text must
  // occur in the good file, otherwise find gives npos and replace throws std::out_of_range.
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string bytes = good;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {with([](auto& p) {
         for (int k = 0; k < 5; ++k)
           p.insert(p.begin(), FixturePage{"MORE", {}});
       }),
       "More than 9 pages"},
      {with([](auto& p) {
         // The fixture has 33 lines, 8 on each of the first four pages and 1 on the last. Growing
         // the last page to 4 gives 36, one over the limit.
         p.back().lines.resize(4, FixtureLine{"X", "", "C"});
       }),
       "More than 35 lines"},
      {with([](auto& p) {
         // The long page becomes page 5, after 32 lines. With its 9 lines the total would also
         // pass 35, so the expected reason requires the page limit to be checked before the total.
         p.insert(p.end() - 1, FixturePage{"LONG", std::vector<FixtureLine>(9, {"X", "1", "1"})});
       }),
       "Page 5 has more than 8 lines"},
      {with([](auto& p) { p[3].lines.resize(6); }), "Fewer than 32 lines"},
      {replaced("\"FLOW\", 5 ", "\"FLOW\",-5"), "Page count is negative"},
      {replaced("\"FLOW\", 5 ", "\"FLOW\", 4.5"), "Page count is not whole"},
      {replaced("\"FLOW\", 5 ", "\"FLOW\",FIVE"), "Page count is not a number"},
      {replaced("\"FLOW\", 5 ", "\"FLOW\", 0 "), "The file has no pages"},
      {replaced("\"FLOW\", 5 ", "\"FLOW\", 1E30 "), "More than 9 pages"},
      {replaced("\"PAGE 2\", 8 ", "\"PAGE 2\",-1"), "Page 2: line count negative"},
      {replaced("\"PAGE 2\", 8 ", "\"PAGE 2\", 7.5"), "Page 2: line count not whole"},
      {replaced("\"PAGE 2\", 8 ", "\"PAGE 2\",eight"), "Page 2: line count not a number"},
      {replaced("\"PAGE 2\", 8 ", "\"PAGE 2\", 40000 "), "Page 2 has more than 8 lines"},
  };
  for (const auto& c : cases) {
    write_file("BROKEN.DAT", c.bytes);
    SetupTables t = before;
    const LoadResult r = load_setup_file("BROKEN.DAT", t);
    EXPECT_EQ(r.kind, LoadResult::kRefused) << c.reason;
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_LE(r.reason.size(), 35u);
    EXPECT_EQ(t, before) << c.reason;
  }
}

TEST(LoadErrors, MissingShortAndBadlyNamedFilesRaiseTheirErrors) {
  WorkingFolder folder;
  const std::string good = setup_file_bytes(runnable_pages());
  write_file("EMPTY.DAT", "");
  write_file("SHORT.DAT", good.substr(0, good.size() / 2));
  write_file("HEADONLY.DAT", "\"FLOW\"");
  // Byte 26 ends the input for the loader, so the file counts as cut off after 40 bytes although
  // the rest is present. That is why saving refuses a text holding this byte.
  write_file("CTRLZ.DAT", good.substr(0, 40) + '\x1a' + good.substr(40));
  const struct {
    const char* name;
    ErrorCode code;
  } cases[] = {{"NOSUCH.DAT", ErrorCode::kFileNotFound}, {"EMPTY.DAT", ErrorCode::kInputPastEnd},
               {"SHORT.DAT", ErrorCode::kInputPastEnd},  {"HEADONLY.DAT", ErrorCode::kInputPastEnd},
               {"CTRLZ.DAT", ErrorCode::kInputPastEnd},  {"A/B.DAT", ErrorCode::kBadFileName}};
  for (const auto& c : cases) {
    SetupTables t;
    try {
      load_setup_file(c.name, t);
      // ADD_FAILURE does not leave the test, so the remaining names are still tried.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
  }
}

TEST(ShippedFile, FlowDatIsFoundFromAnEmptyWorkingFolderAndAWorkingCopyComesFirst) {
  WorkingFolder folder;
  SetupTables shipped;
  ASSERT_EQ(load_setup_file("FLOW.DAT", shipped).kind, LoadResult::kLoaded);
  // Formatting the loaded tables must give the stored bytes again, so data/FLOW.DAT has to be kept
  // in exactly the form that a save writes, blanks around counts and line ends included.
  EXPECT_EQ(format_setup_file(shipped), read_file(testing::source_dir() / "data" / "FLOW.DAT"));

  write_file("FLOW.DAT", setup_file_bytes(runnable_pages()));
  SetupTables own;
  ASSERT_EQ(load_setup_file("FLOW.DAT", own).kind, LoadResult::kLoaded);
  EXPECT_EQ(own.PTITLE[1], "PAGE 1");
}

}  // namespace
}  // namespace flowsim
