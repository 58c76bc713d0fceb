// The terminal front end in a real terminal: the program runs in a detached
// tmux session of a given size, keys are sent to it, and the pane is read back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command and returns what it wrote to standard output.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

bool tmux_installed() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// The `length` characters at row `row`, column `col` (both from 1) of a
// capture, as UTF-8; shorter when the line ends before.
std::string text_at(const std::vector<std::string>& lines, int row, int col, std::size_t length) {
  if (row < 1 || static_cast<std::size_t>(row) > lines.size())
    return {};
  const std::string& line = lines[static_cast<std::size_t>(row - 1)];
  // The byte where character number `n` (from 0) begins.
  auto byte_of = [&](std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < line.size(); ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
        continue;  // a continuation byte
      if (seen++ == n)
        return i;
    }
    return i;
  };
  const std::size_t from = byte_of(static_cast<std::size_t>(col - 1));
  const std::size_t to = byte_of(static_cast<std::size_t>(col - 1) + length);
  return line.substr(from, to - from);
}

class TmuxSession {
 public:
  // Starts flowsim with `args` in a detached session of columns x rows. The
  // shell around it records the terminal's modes before and after, the exit
  // status and the standard error.
  TmuxSession(int columns, int rows, const std::string& args, const std::string& term = "") {
    const std::string d = quote(dir_.path().string());
    const std::string program = "cd " + d + " && stty -g > before.txt; " +
                                (term.empty() ? "" : "TERM=" + term + " ") +
                                "LANG=C.UTF-8 LC_ALL= " + quote(FLOWSIM_BINARY) + " " + args +
                                " 2> err.txt; echo $? > status.tmp; stty -g > after.txt; "
                                "mv status.tmp status.txt";
    tmux("new-session -d -s flowsim -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + quote(program));
  }
  ~TmuxSession() { tmux("kill-server"); }

  void tmux(const std::string& args) const {
    const std::string command = "tmux -S " + quote((dir_ / "tmux.sock").string()) +
                                " -f /dev/null " + args + " >/dev/null 2>&1";
    static_cast<void>(std::system(command.c_str()));
  }
  void type(const std::string& literal) const { tmux("send-keys -t flowsim -l " + quote(literal)); }
  void press(const std::string& key) const { tmux("send-keys -t flowsim " + key); }

  // The pane's lines as UTF-8, blanks at their ends kept (with colour escapes
  // when `escapes`).
  std::vector<std::string> capture(bool escapes = false) const {
    std::istringstream in(output_of("tmux -S " + quote((dir_ / "tmux.sock").string()) +
                                    " capture-pane -p -N " + (escapes ? "-e " : "") +
                                    "-t flowsim 2>/dev/null"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  // Waits (up to a generous limit, for slow sanitizer builds) until the pane
  // satisfies `ready`.
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& ready) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      if (ready(capture()))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until `text` stands in row `row` (from 1) at column `col` (from 1).
  bool wait_for_text(int row, int col, const std::string& text) const {
    return wait_for([&](const std::vector<std::string>& lines) {
      return text_at(lines, row, col, text.size()) == text;  // the texts waited for are ASCII
    });
  }

  // Waits for the program to end; its exit status.
  int status() const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(dir_ / "status.txt") &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!std::filesystem::exists(dir_ / "status.txt"))
      return -1;
    return std::stoi(testing::read_file(dir_ / "status.txt"));
  }
  std::string file(const std::string& name) const { return testing::read_file(dir_ / name); }

 private:
  testing::ScratchDir dir_;
};

class TerminalFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed())
      GTEST_SKIP() << "tmux is not installed (make test installs it)";
  }
};

// The 40-column screens stand in the middle 40 of the 80 columns.
constexpr int kLeft = 20;

// The number of braille characters (pixels drawn as dots) in rows `from` to
// `to` (from 1) of a capture.
int braille_cells(const std::vector<std::string>& lines, int from, int to) {
  int n = 0;
  for (int row = from; row <= to && row <= static_cast<int>(lines.size()); ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row - 1)];
    // U+2801..U+28FF are E2 A0 81 .. E2 A3 BF in UTF-8.
    for (std::size_t i = 0; i + 2 < line.size(); ++i)
      if (static_cast<unsigned char>(line[i]) == 0xE2 &&
          (static_cast<unsigned char>(line[i + 1]) & 0xFC) == 0xA0)
        ++n;
  }
  return n;
}

// From the PROBLEM SETUP screen into the run of the default setup: the file
// as loaded, its pages turned to the end, nothing saved, no restart data, no
// captured screens. The 80x25 screen stands in the middle of a terminal of
// columns x rows.
void through_default_setup(const TmuxSession& session, int columns, int rows) {
  const int top = (rows - 25) / 2, left = (columns - 80) / 2;
  ASSERT_TRUE(session.wait_for_text(top + 3, left + kLeft + 13, "PROBLEM SETUP"));
  session.press("Enter");
  for (int i = 0; i < 7; ++i)
    session.press("NPage");
  ASSERT_TRUE(session.wait_for_text(top + 3, left + kLeft + 14, "END OF SETUP"));
  session.press("Enter");
  ASSERT_TRUE(
      session.wait_for_text(top + 2, left + kLeft + 1, "(G)et restart data or (I)gnore?: "));
  session.type("i");
  ASSERT_TRUE(session.wait_for_text(top + 2, left + kLeft + 1, "(C)apture screens or (I)gnore?: "));
  session.type("i");
}

TEST_F(TerminalFrontEndTest, SessionRunsFromTheTitleToTheEndAndGivesTheTerminalBack) {
  TmuxSession session(80, 25, "--ui=terminal");
  ASSERT_TRUE(session.wait_for_text(5, kLeft + 3, "QUORVANE LIBRARY")) << session.file("err.txt");
  const auto title = session.capture();
  EXPECT_EQ(text_at(title, 9, kLeft + 3, 32), "  COMPUTATIONAL FLUID FLOW MODEL");
  EXPECT_EQ(text_at(title, 23, kLeft + 5, 29), "(Press space bar to continue)");
  // Row 4 holds 30 double lines from column 5.
  std::string double_lines;
  for (int i = 0; i < 30; ++i)
    double_lines += "\u2550";
  EXPECT_EQ(text_at(title, 4, 1, kLeft + 4 + 30), std::string(kLeft + 4, ' ') + double_lines);
  // Only the space bar leaves the title.
  session.press("Enter");
  session.type("x");
  session.type(" ");
  // The default setup, its pages turned to the end, nothing saved.
  ASSERT_NO_FATAL_FAILURE(through_default_setup(session, 80, 25));
  // The run goes to its end time; the plot and its panel stay under the menu.
  ASSERT_TRUE(session.wait_for_text(23, 60, "(A)lter"));
  const auto plot = session.capture();
  EXPECT_EQ(text_at(plot, 2, 1, 56), "      Quorvane Library:  Incompressible Fluid Flow Model");
  EXPECT_EQ(text_at(plot, 4, 60, 13), "RUNTIME DATA:");
  EXPECT_EQ(text_at(plot, 5, 60, 10), "TIME = 10 ");
  EXPECT_EQ(text_at(plot, 6, 60, 12), "CYCLE= 1280 ");
  EXPECT_EQ(text_at(plot, 19, 60, 9), "COMMANDS:");
  EXPECT_EQ(text_at(plot, 20, 60, 5), "(E)nd");
  // The frame and the vectors are dots: the frame alone spans 50 cells across
  // and 18 down.
  EXPECT_GT(braille_cells(plot, 5, 24), 2 * 50 + 2 * 18);
  session.type("e");
  EXPECT_EQ(session.status(), 0) << session.file("err.txt");
  EXPECT_EQ(session.file("err.txt"), "");
  EXPECT_EQ(session.file("after.txt"), session.file("before.txt"))
      << "the terminal's modes are as they were";
}

// F5 pauses the run, and the row below the screen says so; F8 goes on to the
// next plot (32 cycles on in the default setup) and pauses there; F5 again
// lets the run go on to its end.
TEST_F(TerminalFrontEndTest, TheRunCanBePausedAndSteppedPlotByPlot) {
  TmuxSession session(80, 26, "--ui=terminal --pace=0.1");
  ASSERT_TRUE(session.wait_for_text(5, kLeft + 3, "QUORVANE LIBRARY")) << session.file("err.txt");
  EXPECT_TRUE(session.wait_for_text(26, 1, "F5 pause   F6 slower   F7 faster   F8 step"));
  session.type(" ");
  ASSERT_NO_FATAL_FAILURE(through_default_setup(session, 80, 26));
  session.press("F5");
  ASSERT_TRUE(session.wait_for_text(26, 1, "PAUSED   F5 go on   F8 next plot"));
  ASSERT_TRUE(session.wait_for_text(6, 60, "CYCLE="));
  auto cycle = [&] { return std::stoi(text_at(session.capture(), 6, 66, 6)); };
  const int paused_at = cycle();
  EXPECT_EQ(paused_at % 32, 0) << "paused with a plot on the screen";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(cycle(), paused_at) << "the run stands still";
  session.press("F8");
  const std::string next = " " + std::to_string(paused_at + 32) + " ";
  EXPECT_TRUE(session.wait_for_text(6, 66, next));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(cycle(), paused_at + 32) << "paused again at the next plot";
  session.press("F5");
  ASSERT_TRUE(session.wait_for_text(23, 60, "(A)lter"));
  EXPECT_EQ(text_at(session.capture(), 6, 60, 12), "CYCLE= 1280 ");
  session.type("e");
  EXPECT_EQ(session.status(), 0) << session.file("err.txt");
}

TEST_F(TerminalFrontEndTest, InterruptEndsTheProgramAndGivesTheTerminalBack) {
  TmuxSession session(80, 25, "--ui=terminal");
  ASSERT_TRUE(session.wait_for_text(5, kLeft + 3, "QUORVANE LIBRARY")) << session.file("err.txt");
  session.press("C-c");
  EXPECT_EQ(session.status(), 130);
  EXPECT_EQ(session.file("after.txt"), session.file("before.txt"));
}

TEST_F(TerminalFrontEndTest, ATerminalSmallerThan80By25IsRefusedPlainly) {
  TmuxSession session(79, 30, "");
  EXPECT_EQ(session.status(), 2);
  EXPECT_NE(session.file("err.txt").find("this terminal is 79x30; flowsim needs at least 80 "
                                         "columns and 25 rows"),
            std::string::npos)
      << session.file("err.txt");
}

TEST_F(TerminalFrontEndTest, ATerminalThatCannotShowAScreenIsRefusedPlainly) {
  const struct {
    const char* term;
    const char* says;
  } cases[] = {
      {"dumb", "flowsim: this terminal (TERM=dumb) cannot place its cursor\n"},
      {"nosuchterm", "flowsim: curses does not know this terminal (TERM=nosuchterm)\n"},
  };
  for (const auto& c : cases) {
    TmuxSession session(80, 25, "", c.term);
    EXPECT_EQ(session.status(), 2) << c.term;
    EXPECT_EQ(session.file("err.txt"), c.says);
    EXPECT_EQ(session.file("after.txt"), session.file("before.txt")) << c.term;
  }
}

TEST_F(TerminalFrontEndTest, AShrunkenTerminalShowsANoteUntilItIsEnlarged) {
  TmuxSession session(80, 25, "--ui=terminal");
  ASSERT_TRUE(session.wait_for_text(5, kLeft + 3, "QUORVANE LIBRARY"));
  session.tmux("resize-window -t flowsim -x 70 -y 24");
  EXPECT_TRUE(session.wait_for_text(
      1, 1, "This terminal is 70x24; flowsim needs at least 80 columns and 25 rows."));
  EXPECT_TRUE(session.wait_for_text(2, 1, "Enlarge it to go on."));
  // Keys typed meanwhile still count.
  session.type(" ");
  session.tmux("resize-window -t flowsim -x 100 -y 27");
  // A larger terminal shows the screen in its middle: 10 columns in and one
  // row down, so screen row 3 is terminal row 4.
  EXPECT_TRUE(session.wait_for_text(4, 10 + kLeft + 13, "PROBLEM SETUP"));
  session.press("C-c");
  EXPECT_EQ(session.status(), 130);
}

TEST_F(TerminalFrontEndTest, ColoursAreThePalettesOnA256ColourTerminal) {
  TmuxSession session(80, 25, "--ui=terminal", "tmux-256color");
  ASSERT_TRUE(session.wait_for_text(5, kLeft + 3, "QUORVANE LIBRARY")) << session.file("err.txt");
  // Yellow (255,255,85) is colour 227 of the 256, black (0,0,0) colour 16.
  const auto lines = session.capture(true);
  EXPECT_EQ(lines[0].rfind("\x1b[38;5;16m\x1b[48;5;16m", 0), 0u) << lines[0];
  EXPECT_EQ(lines[4].find("\x1b[38;5;227m  QUORVANE LIBRARY"), std::size_t{kLeft}) << lines[4];
  session.press("C-c");
  EXPECT_EQ(session.status(), 130);
}

// The number of upper half blocks in rows `from` to `to` (from 1) of a capture.
int half_blocks(const std::vector<std::string>& lines, int from, int to) {
  int n = 0;
  for (int row = from; row <= to && row <= static_cast<int>(lines.size()); ++row)
    for (std::size_t at = 0;
         (at = lines[static_cast<std::size_t>(row - 1)].find("\u2580", at)) != std::string::npos;
         at += 3)
      ++n;
  return n;
}

// Runs the default problem to its end in the session, the 80x25 screen in the
// middle of a terminal of columns x rows.
void run_default_problem(const TmuxSession& session, int columns, int rows) {
  const int top = (rows - 25) / 2, left = (columns - 80) / 2;
  ASSERT_TRUE(session.wait_for_text(top + 5, left + kLeft + 3, "QUORVANE LIBRARY"))
      << session.file("err.txt");
  session.type(" ");
  ASSERT_NO_FATAL_FAILURE(through_default_setup(session, columns, rows));
  ASSERT_TRUE(session.wait_for_text(top + 23, left + 60, "(A)lter"));
}

TEST_F(TerminalFrontEndTest, F2ShowsTheFieldViewInHalfBlocksOnALarger256ColourTerminal) {
  TmuxSession session(120, 40, "--ui=terminal", "tmux-256color");
  ASSERT_NO_FATAL_FAILURE(run_default_problem(session, 120, 40));
  session.press("F2");
  ASSERT_TRUE(session.wait_for_text(1, 2, "Speed    TIME = 10    CYCLE = 1280"));
  // tmux can show the frame's first row before it has read the last.
  ASSERT_TRUE(session.wait_for_text(40, 2, "F2 screen   F"));
  const auto field = session.capture();
  EXPECT_EQ(text_at(field, 40, 2, 13), "F2 screen   F");
  // The map and the bar fill the rows between the caption and the keys.
  EXPECT_GT(half_blocks(field, 2, 39), 38 * 40);
  session.press("F3");
  EXPECT_TRUE(session.wait_for_text(1, 2, "Vorticity"));
  session.press("F4");
  EXPECT_TRUE(session.wait_for([](const std::vector<std::string>& lines) {
    return lines.size() >= 40 && lines[39].find("(range held)") != std::string::npos;
  }));
  // F2 again: the screen, with the menu, where it was; the program saw none of the keys.
  session.press("F2");
  // The 80x25 screen stands 7 rows down and 20 columns in.
  EXPECT_TRUE(session.wait_for_text(7 + 20, 20 + 60, "(E)nd"));
  EXPECT_EQ(half_blocks(session.capture(), 1, 40), 0);
  session.type("e");
  EXPECT_EQ(session.status(), 0) << session.file("err.txt");
}

// F2 then says why there is none, in the row under the screen (over its last
// row where the terminal has no other).
TEST_F(TerminalFrontEndTest, TheFieldViewNeedsMoreThan80By25And256Colours) {
  struct Case {
    int columns, rows;
    const char* term;
    const char* why;
  };
  for (const Case& c :
       {Case{80, 25, "tmux-256color", "it needs a terminal larger than 80 x 25"},
        Case{120, 40, "screen", "it needs a terminal of 256 colours (this one has 8)"}}) {
    SCOPED_TRACE(c.term);
    TmuxSession session(c.columns, c.rows, "--ui=terminal --field-view", c.term);
    ASSERT_NO_FATAL_FAILURE(run_default_problem(session, c.columns, c.rows));
    session.press("F2");
    session.press("F3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto lines = session.capture();
    EXPECT_EQ(half_blocks(lines, 1, c.rows), 0);
    const int top = (c.rows - 25) / 2, left = (c.columns - 80) / 2;
    EXPECT_EQ(text_at(lines, top + 20, left + 60, 5), "(E)nd");
    EXPECT_EQ(text_at(lines, std::min(top + 26, c.rows), left + 1, 20 + std::strlen(c.why)),
              std::string("No field view here: ") + c.why);
    session.type("e");
    EXPECT_EQ(session.status(), 0) << session.file("err.txt");
  }
}

}  // namespace
}  // namespace flowsim
