#include "frontends/terminal/terminal_front_end.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/front_end_support.hpp"
#include "frontends/terminal/curses.hpp"
#include "frontends/terminal/terminal_field_view.hpp"
#include "frontends/terminal/terminal_frame.hpp"
#include "frontends/terminal/terminal_keys.hpp"
#include "frontends/terminal/terminal_probe.hpp"
#include "platform/palette.hpp"

namespace flowsim {
namespace {

using std::chrono::milliseconds;

constexpr int kNeedRows = TerminalFrame::kRows;
constexpr int kNeedColumns = TerminalFrame::kColumns;
// A terminal may sit at the end of a slow line: at most about 30 frames a
// second, and curses sends only what changed.
constexpr milliseconds kPresentInterval{33};
// How long curses waits after an Esc for the rest of a key's escape
// sequence: short enough that Esc acts at once.
constexpr int kEscDelayMs = 25;
constexpr double kBellNote = 0.1;  // seconds: a note this long rings the bell
constexpr milliseconds kFieldInterval{50};

std::string size_text(int columns, int rows) {
  return "this terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         "; flowsim needs at least 80 columns and 25 rows";
}

// What puts the terminal back when the program cannot unwind: the modes it
// had before, and the terminal's own sequences that leave the full-screen
// mode. Everything here is filled in before it is needed and used only with
// async-signal-safe calls.
struct EmergencyRestore {
  termios saved{};
  bool have_saved = false;
  char leave[512] = {};
  std::size_t leave_length = 0;

  void add(const char* capability) {
    char* s = tigetstr(capability);
    if (s == nullptr || s == reinterpret_cast<char*>(-1))
      return;
    const std::size_t n = std::strlen(s);
    if (leave_length + n >= sizeof leave)
      return;
    std::memcpy(leave + leave_length, s, n);
    leave_length += n;
  }
};

EmergencyRestore g_emergency;

void emergency_restore() {
  if (g_emergency.leave_length > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, g_emergency.leave, g_emergency.leave_length);
    static_cast<void>(written);
  }
  if (g_emergency.have_saved)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_emergency.saved);
}

// Faults and aborts cannot be unwound: the terminal is put back, then the
// signal goes on to what handled it before (the default action, or a
// sanitizer's report).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction g_previous[std::size(kFatalSignals)];

void on_fatal_signal(int sig) {
  emergency_restore();
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == sig)
      sigaction(sig, &g_previous[i], nullptr);
  raise(sig);
}

void install_fatal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &action, &g_previous[i]);
}

void uninstall_fatal_handlers() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &g_previous[i], nullptr);
}

// The palette as the terminal can show it: the nearest of the 240 fixed
// colours of a 256-colour terminal (so the colours do not depend on the
// user's theme), the 16 standard colours, or 8 colours with bold for the
// bright ones.
class TerminalColors {
 public:
  void start() {
    if (!has_colors() || start_color() == ERR)
      return;
    use_default_colors();
    depth_ = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    if (depth_ == 256)
      for (int i = 0; i < 16; ++i)
        nearest_[i] = fixed_color(palette()[static_cast<std::size_t>(i)]);
  }

  bool has_256() const { return depth_ == 256; }
  int depth() const { return depth_; }

  // A pair of the 256 colours themselves (a 256-colour terminal only).
  void style256(int fg, int bg, attr_t& attributes, short& pair) {
    attributes = A_NORMAL;
    pair = find_pair(256 + (fg & 255) * 256 + (bg & 255), static_cast<short>(fg & 255),
                     static_cast<short>(bg & 255));
  }

  // Whether `cells` more pairs may be needed and not be there; then all pairs
  // are given up, to be defined afresh as they are used (the caller repaints
  // the whole terminal, since cells shown may name pairs that change).
  bool renew_pairs_for(int cells) {
    if (next_pair_ + cells < std::min(COLOR_PAIRS, 0x7FFF))
      return false;
    reset_color_pairs();
    pairs_.clear();
    next_pair_ = 1;
    return true;
  }

  void style(int fg, int bg, attr_t& attributes, short& pair) {
    fg &= 15;
    bg &= 15;
    attributes = A_NORMAL;
    pair = 0;
    if (depth_ == 0) {
      if (bg != 0)
        attributes = A_REVERSE;
      return;
    }
    if (depth_ == 8 && fg >= 8)
      attributes = A_BOLD;
    pair = find_pair(fg * 16 + bg, color(fg), color(bg));
  }

 private:
  // The pair for `key`, made from the two terminal colours when it is new; 0
  // (the terminal's own colours) when there are no more pairs.
  short find_pair(int key, short fg, short bg) {
    const auto it = pairs_.find(key);
    if (it != pairs_.end())
      return it->second;
    if (next_pair_ >= COLOR_PAIRS || next_pair_ > 0x7FFF)
      return 0;  // out of pairs: the terminal's own colours
    const auto pair = static_cast<short>(next_pair_++);
    init_pair(pair, fg, bg);
    pairs_.emplace(key, pair);
    return pair;
  }

  // The standard terminal colours are numbered red-green-blue, the PC's
  // blue-green-red.
  static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  short color(int pc) const {
    switch (depth_) {
      case 256:
        return nearest_[pc];
      case 16:
        return static_cast<short>(kAnsi[pc & 7] + (pc >= 8 ? 8 : 0));
      default:
        return kAnsi[pc & 7];
    }
  }

  int depth_ = 0;
  short nearest_[16] = {};
  std::map<int, short> pairs_;
  int next_pair_ = 1;
};

}  // namespace

struct TerminalFrontEnd::Impl {
  SCREEN* screen = nullptr;
  Charset charset = Charset::kAscii;
  TerminalColors colors;
  PresentPacer pacer{kPresentInterval};
  SteadyClock::time_point last_pump{};
  RunTypeahead typeahead;  // keys typed while the run computes
  RunPace pace;            // how long a plot stands, and the pause
  bool running = false;    // the run goes on: from a read that does not wait to the next wait
  bool geometry_changed = true;
  int cursor_shown = -1;  // the last curs_set, -1 before the first
  bool handlers_installed = false;
  // The field view: F2 shows it in place of the screen and back, F3, F4 and
  // F9 change it. It needs 256 colours and Unicode half blocks, a terminal
  // larger than 80x25, and stands only for the graphics screen while no line
  // is typed; elsewhere, and on plain terminals, the screen is shown as ever.
  FieldPicture* field_view = nullptr;
  bool field_wanted = false;
  bool field_on_screen = false;
  std::uint64_t field_drawn_screen = 0;   // the screen's change count when last drawn
  std::uint64_t field_drawn_choices = 0;  // the view's change count when last drawn
  bool list_open = false;                 // F1 or ? opened the list of keys
  // Why F2 shows no field view on this terminal, for a few seconds after it.
  std::string notice;
  SteadyClock::time_point notice_until{};
  SteadyClock::time_point field_last{};  // when it was last drawn
  SteadyClock::duration field_cost{};    // how long that took

  ~Impl() {
    if (screen != nullptr) {
      endwin();
      delscreen(screen);
    }
    if (handlers_installed) {
      uninstall_fatal_handlers();
      stop_signal::uninstall();
    }
  }

  // A key typed: the front end's own keys act here, the others go to the program.
  void typed(Machine& machine, std::string key) {
    if (pace.take(key)) {
      pacer.invalidate();  // the line of help changed
      return;
    }
    typeahead.typed(machine.keyboard, std::move(key), running);
  }

  bool field_keys_taken() const {
    return field_view != nullptr && colors.has_256() && charset == Charset::kUnicode;
  }

  bool field_shown(const Screen& screen, int rows, int columns) const {
    return field_wanted && field_keys_taken() && field_view->ready() &&
           (rows > kNeedRows || columns > kNeedColumns) && screen.mode() == ScreenMode::kGraphics &&
           !screen.cursor_visible();
  }

  // Why this terminal shows no field view; empty where it can.
  std::string no_field_view_reason() const {
    if (!colors.has_256())
      return "No field view here: it needs a terminal of 256 colours (this one has " +
             std::to_string(colors.depth()) + ")";
    if (charset != Charset::kUnicode)
      return "No field view here: it needs a UTF-8 terminal";
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows <= kNeedRows && columns <= kNeedColumns)
      return "No field view here: it needs a terminal larger than 80 x 25";
    return {};
  }

  // Z and the arrows while the field view is shown: its zoom.
  bool field_zoom_key(const Screen& screen, const std::string& key) {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (!field_shown(screen, rows, columns) || !field_view_zoom_key(*field_view, key))
      return false;
    pacer.invalidate();
    return true;
  }

  // F1 and ? open and close the list of keys over the graphics screen while
  // no line is typed, once a run has begun.
  bool list_applies(const Screen& screen) const {
    return field_view != nullptr && screen.mode() == ScreenMode::kGraphics &&
           !screen.cursor_visible();
  }

  // F2, F3, F4 and F9 belong to the field view where it can be shown; the
  // program never sees them then. Where it cannot, F2 says why.
  bool field_view_key(bool is_key_code, unsigned code) {
    if (is_key_code && code == static_cast<unsigned>(KEY_F(2)) && field_view != nullptr) {
      notice = no_field_view_reason();
      notice_until = SteadyClock::now() + std::chrono::seconds(4);
      pacer.invalidate();
      if (!field_keys_taken())
        return true;
    }
    if (!is_key_code || !field_keys_taken())
      return false;
    if (code == static_cast<unsigned>(KEY_F(2)))
      field_wanted = !field_wanted;
    else if (code == static_cast<unsigned>(KEY_F(3)))
      field_view->next_quantity();
    else if (code == static_cast<unsigned>(KEY_F(4)))
      field_view->toggle_hold();
    else if (code == static_cast<unsigned>(KEY_F(9)))
      field_view->toggle_chart();
    else
      return false;
    pacer.invalidate();
    return true;
  }

  void pump(Machine& machine) {
    field_view = machine.field_view;
    wint_t ch = 0;
    for (;;) {
      const int status = wget_wch(stdscr, &ch);
      if (status == ERR)
        break;
      if (status == KEY_CODE_YES && ch == KEY_RESIZE) {
        geometry_changed = true;
        pacer.invalidate();
        continue;
      }
      if (field_view_key(status == KEY_CODE_YES, static_cast<unsigned>(ch)))
        continue;
      std::string key = key_for_terminal(status == KEY_CODE_YES, static_cast<unsigned>(ch));
      if (field_zoom_key(machine.screen, key))
        continue;
      const bool list_key =
          status == KEY_CODE_YES ? ch == static_cast<wint_t>(KEY_F(1)) : ch == '?';
      if (list_key && list_applies(machine.screen)) {
        list_open = !list_open;
        pacer.invalidate();
        continue;
      }
      typed(machine, std::move(key));
    }
    last_pump = SteadyClock::now();
    if (!notice.empty() && last_pump >= notice_until) {
      notice.clear();
      pacer.invalidate();
    }
    if (running != shown_running) {
      shown_running = running;
      pacer.invalidate();  // the cue and the list follow the run's state
    }
    stop_signal::act_on_pending();
  }

  bool shown_running = false;  // `running` as the frame last showed it

  // The list of keys of the screen as it stands, when it is open.
  std::vector<KeyHelp> key_list(const Screen& screen) const {
    if (!list_open || !list_applies(screen))
      return {};
    return screen_key_list(screen, field_keys_taken(), {}, running);
  }

  // Text in a row from a column, cut at the terminal's edge.
  void put_text(int y, int x, std::string_view text, int columns, std::uint8_t fg,
                std::uint8_t bg) {
    for (std::size_t i = 0; i < text.size() && x + static_cast<int>(i) < columns; ++i)
      put(y, x + static_cast<int>(i),
          TerminalCell{static_cast<char32_t>(static_cast<unsigned char>(text[i])), fg, bg});
  }

  // The list of keys as a box over the middle of the terminal.
  void draw_key_list(const Screen& screen, int rows, int columns) {
    const std::vector<KeyHelp> list = key_list(screen);
    if (list.empty())
      return;
    std::size_t key_width = 0, width = 36;
    for (const KeyHelp& key : list)
      key_width = std::max(key_width, key.keys.size());
    for (const KeyHelp& key : list)
      width = std::max(width, key_width + 2 + key.what.size());
    const int box_w = static_cast<int>(width) + 4, box_h = static_cast<int>(list.size()) + 4;
    const int top = std::max(0, (rows - box_h) / 2), left = std::max(0, (columns - box_w) / 2);
    for (int r = 0; r < box_h && top + r < rows; ++r)
      put_text(top + r, left, std::string(static_cast<std::size_t>(box_w), ' '), columns, 15, 1);
    put_text(top + 1, left + 2, "Keys of this screen (F1 or ? closes)", columns, 14, 1);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int y = top + 3 + static_cast<int>(i);
      if (y >= rows)
        break;
      put_text(y, left + 2, list[i].keys, columns, 15, 1);
      put_text(y, left + 4 + static_cast<int>(key_width), list[i].what, columns, 7, 1);
    }
  }

  void put(int y, int x, const TerminalCell& c) {
    attr_t attributes = A_NORMAL;
    short pair = 0;
    colors.style(c.fg, c.bg, attributes, pair);
    put_styled(y, x, c.ch, attributes, pair);
  }

  static void put_styled(int y, int x, char32_t ch, attr_t attributes, short pair) {
    const wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvwadd_wch(stdscr, y, x, &cell);
  }

  void show_cursor(int visibility) {
    if (visibility != cursor_shown) {
      curs_set(visibility);
      cursor_shown = visibility;
    }
  }

  void show_too_small(int rows, int columns) {
    werase(stdscr);
    std::string first = size_text(columns, rows) + ".";
    first[0] = 'T';
    const std::string lines[] = {first, "Enlarge it to go on."};
    for (int i = 0; i < 2 && i < rows; ++i)
      mvwaddnstr(stdscr, i, 0, lines[i].c_str(), columns);
    show_cursor(0);
    wnoutrefresh(stdscr);
    doupdate();
    geometry_changed = true;  // the frame is drawn afresh once there is room
  }

  // The whole frame goes into curses' picture of the screen, and curses
  // writes what differs from the last one in one go.
  void present(const Screen& screen, SteadyClock::time_point now) {
    pacer.presented(screen.change_count(), false, now);
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < kNeedRows || columns < kNeedColumns) {
      show_too_small(rows, columns);
      return;
    }
    if (field_shown(screen, rows, columns)) {
      // A new plot waits until the view may be drawn again; the user's own
      // changes are shown at once.
      const bool urgent =
          !field_on_screen || geometry_changed || field_drawn_choices != field_view->change_count();
      if (urgent || now >= field_allowed_at())
        present_field(screen, rows, columns);
      return;
    }
    if (geometry_changed || field_on_screen) {
      werase(stdscr);
      geometry_changed = false;
      field_on_screen = false;
    }
    // A larger terminal shows the 80x25 screen in its middle.
    const int top = (rows - kNeedRows) / 2;
    const int left = (columns - kNeedColumns) / 2;
    const TerminalFrame frame = build_frame(screen, charset);
    for (int r = 0; r < TerminalFrame::kRows; ++r)
      for (int c = 0; c < TerminalFrame::kColumns; ++c)
        put(top + r, left + c, frame.at(r, c));
    // The line of help of the pace keys, in the row below the screen when the
    // terminal has one.
    if (top + kNeedRows < rows || !notice.empty()) {
      std::string help = notice.empty() ? pace.help() : notice;
      help.resize(kNeedColumns, ' ');
      for (int c = 0; c < kNeedColumns; ++c)
        put(std::min(top + kNeedRows, rows - 1), left + c,
            TerminalCell{static_cast<char32_t>(static_cast<unsigned char>(help[c])),
                         static_cast<std::uint8_t>(notice.empty() ? 7 : 14), 0});
    }
    draw_key_list(screen, rows, columns);
    if (frame.cursor_visible) {
      show_cursor(1);
      wmove(stdscr, top + frame.cursor_row, left + frame.cursor_col);
    } else {
      show_cursor(0);
      wmove(stdscr, top + kNeedRows - 1, left + kNeedColumns - 1);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  // The field view is drawn at most every 50 ms, in at most a quarter of the
  // time, so that a run over a large grid stays quick with it shown.
  SteadyClock::time_point field_allowed_at() const {
    return field_last + std::max<SteadyClock::duration>(kFieldInterval, 4 * field_cost);
  }
  bool field_pending(const Screen& screen) const {
    return field_on_screen && field_drawn_screen != screen.change_count();
  }

  // The field view over the whole terminal, in half blocks of 256 colours.
  void present_field(const Screen& screen, int rows, int columns) {
    const auto start = SteadyClock::now();
    if (colors.renew_pairs_for(rows * columns) || !field_on_screen || geometry_changed)
      clearok(stdscr, TRUE);
    geometry_changed = false;
    const FieldFrame frame = build_field_frame(*field_view, rows, columns);
    for (int r = 0; r < frame.rows; ++r) {
      for (int c = 0; c < frame.columns; ++c) {
        const FieldCell& cell = frame.at(r, c);
        attr_t attributes = A_NORMAL;
        short pair = 0;
        colors.style256(cell.fg, cell.bg, attributes, pair);
        put_styled(r, c, cell.ch, attributes, pair);
      }
    }
    // The cue of the program's wait at the right end of the caption's row.
    const std::string cue = screen_cue(screen, !running);
    if (!cue.empty())
      put_text(0, std::max(0, columns - 1 - static_cast<int>(cue.size())), cue, columns, 14, 0);
    draw_key_list(screen, rows, columns);
    field_on_screen = true;
    field_drawn_screen = screen.change_count();
    field_drawn_choices = field_view->change_count();
    show_cursor(0);
    wnoutrefresh(stdscr);
    doupdate();
    field_last = SteadyClock::now();
    field_cost = field_last - start;
  }

  void present_if_due(const Screen& screen, SteadyClock::time_point now) {
    if (pacer.due(screen.change_count(), false, now) ||
        (field_pending(screen) && now >= field_allowed_at()))
      present(screen, now);
  }

  void present_if_stale(const Screen& screen, SteadyClock::time_point now) {
    if (pacer.stale(screen.change_count(), false))
      present(screen, now);
  }

  // Takes keys and presents the screen until the deadline, or until a key is
  // in the buffer when `until_key`; sleeps in poll() meanwhile, which a key,
  // a resize or a stop signal ends early.
  void idle_until(Machine& machine, SteadyClock::time_point deadline, bool until_key) {
    for (;;) {
      pump(machine);
      const auto now = SteadyClock::now();
      present_if_due(machine.screen, now);
      if ((until_key && !machine.keyboard.empty()) || now >= deadline)
        return;
      milliseconds timeout = std::chrono::ceil<milliseconds>(deadline - now);
      if (pacer.stale(machine.screen.change_count(), false))
        timeout = std::min(timeout, pacer.until_allowed(now));
      if (field_pending(machine.screen))
        timeout = std::min(timeout, std::chrono::ceil<milliseconds>(field_allowed_at() - now));
      timeout = std::max(timeout, milliseconds(1));
      pollfd input{STDIN_FILENO, POLLIN, 0};
      ::poll(&input, 1, static_cast<int>(timeout.count()));
    }
  }
};

TerminalFrontEnd::TerminalFrontEnd(const TerminalOptions& options)
    : impl_(std::make_unique<Impl>()) {
  Impl& t = *impl_;
  t.pace = RunPace(options.pace);
  t.field_wanted = options.field_view;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw FrontEndUnavailable("standard input and output are not a terminal");
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < kNeedColumns || size.ws_row < kNeedRows))
    throw FrontEndUnavailable(size_text(size.ws_col, size.ws_row));
  // Only the character type follows the user's locale: the numbers that the
  // program writes keep their decimal point whatever the language.
  std::setlocale(LC_CTYPE, "");
  t.charset = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? Charset::kUnicode : Charset::kAscii;
  g_emergency.have_saved = ::tcgetattr(STDIN_FILENO, &g_emergency.saved) == 0;
  // Installed before curses starts, so that curses keeps its hands off them.
  stop_signal::install();
  install_fatal_handlers();
  t.handlers_installed = true;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    throw FrontEndUnavailable("TERM is not set, so the terminal's kind is not known");
  switch (probe_terminal(STDOUT_FILENO)) {
    case TerminalKind::kUnknown:
      throw FrontEndUnavailable(std::string("curses does not know this terminal (TERM=") + term +
                                ")");
    case TerminalKind::kCannotPlace:
      // A screen cannot be drawn where the cursor cannot be placed.
      throw FrontEndUnavailable(std::string("this terminal (TERM=") + term +
                                ") cannot place its cursor");
    case TerminalKind::kUsable:
      break;
  }
  t.screen = newterm(nullptr, stdout, stdin);
  if (t.screen == nullptr)
    throw FrontEndUnavailable(std::string("curses cannot use this terminal (TERM=") + term + ")");
  set_term(t.screen);
  if (LINES < kNeedRows || COLS < kNeedColumns)
    throw FrontEndUnavailable(size_text(COLS, LINES));
  g_emergency.leave_length = 0;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"})
    g_emergency.add(capability);
  stop_signal::g_emergency_restore = emergency_restore;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  // Home and End as tmux, screen and the Linux console send them, also where
  // TERM names a terminal whose entry has other sequences for them.
  define_key("\033[1~", KEY_HOME);
  define_key("\033[4~", KEY_END);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  t.colors.start();
  t.show_cursor(0);
}

TerminalFrontEnd::~TerminalFrontEnd() = default;

void TerminalFrontEnd::poll(Machine& machine) {
  interactive::poll(*impl_, machine);
}

void TerminalFrontEnd::wait(Machine& machine) {
  interactive::wait(*impl_, machine);
}

void TerminalFrontEnd::pause(Machine& machine, std::chrono::milliseconds length) {
  interactive::pause(*impl_, machine, length);
}

void TerminalFrontEnd::play(Machine& machine, const std::vector<ToneNote>& notes) {
  const bool ring = std::any_of(notes.begin(), notes.end(), [](const ToneNote& note) {
    return note.frequency > 0 && note.sound >= kBellNote;
  });
  if (ring)
    ::beep();
  impl_->idle_until(machine, SteadyClock::now() + tune_length(notes), false);
}

}  // namespace flowsim
