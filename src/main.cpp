// flowsim: the program's entry. Reads the options, chooses a front end,
// builds the virtual PC and runs the system on it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "driver/program.hpp"
#include "frontends/front_end_support.hpp"
#include "frontends/headless/headless_front_end.hpp"
#include "platform/files.hpp"
#include "platform/font.hpp"
#include "platform/machine.hpp"
#ifdef FLOWSIM_HAVE_WINDOW
#include "frontends/window/window_front_end.hpp"
#endif
#ifdef FLOWSIM_HAVE_TERMINAL
#include "frontends/terminal/terminal_front_end.hpp"
#endif

namespace {

constexpr const char* kUsage =
    "usage: flowsim [options]\n"
    "\n"
    "An interactive simulator of two-dimensional incompressible viscous flow.\n"
    "It opens a window when there is a display, and runs in the terminal\n"
    "otherwise (one of at least 80 columns and 25 rows).\n"
    "\n"
    "options:\n"
    "  --ui=window          run in a window (fails when none can be opened)\n"
    "  --ui=terminal        run in the terminal, even when there is a display\n"
    "  --ui=headless        run without a screen, typing the keys of a key script\n"
    "  --headless           the same as --ui=headless\n"
    "  --scale N            window pixels per screen pixel, 1 to 8 (default: 2,\n"
    "                       or less when the desktop is smaller)\n"
    "  --aspect=4:3         stretch the 640x350 screen to 4:3, as a monitor of the\n"
    "                       time showed it (default: --aspect=1:1, square pixels)\n"
    "  --keys FILE          the key script of a headless run (required there)\n"
    "  --snapshots DIR      where <Snap NAME> writes NAME.txt and NAME.png (default: .)\n"
    "  --printer PATH       the file that receives the printer output (default: PRINTER.TXT)\n"
    "  --probe X,Y          write u, v and P at the point (X,Y) of the region at every\n"
    "                       cycle to PROBES.csv (repeatable, one line per probe and cycle)\n"
    "  --pressure=multigrid solve for the pressure by multigrid, for grids larger than\n"
    "                       about 48 x 48 (default: --pressure=setup, OMG chooses the\n"
    "                       point or the line iteration)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "In the window, Alt+Enter switches to the full screen and back; closing the\n"
    "window ends the program.\n";

constexpr const char* kHowToRunHeadless =
    "flowsim: no screen to run on: there is no display for a window, and standard\n"
    "input and output are not a terminal. To run without a screen, give a key script:\n"
    "  flowsim --headless --keys FILE [--snapshots DIR]\n";

enum class Ui { kAuto, kWindow, kTerminal, kHeadless };

struct Options {
  Ui ui = Ui::kAuto;
  int scale = 0;  // 0: the window's own choice
  bool monitor_4_3 = false;
  std::string keys;
  std::string snapshots = ".";
  std::string printer = "PRINTER.TXT";
  std::vector<flowsim::ProbePoint> probes;
  flowsim::PressureMethod pressure = flowsim::PressureMethod::kSetup;
};

[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "flowsim: " << message << "\n\n" << kUsage;
  std::exit(2);
}

// "X,Y": two finite numbers separated by a comma.
flowsim::ProbePoint parse_probe(const std::string& text) {
  const auto comma = text.find(',');
  flowsim::ProbePoint point;
  if (comma == std::string::npos || !flowsim::parse_number(text.substr(0, comma), point.X) ||
      !flowsim::parse_number(text.substr(comma + 1), point.Y))
    usage_error("--probe is two numbers X,Y, not " + text);
  return point;
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> std::string {
      const std::string prefix = std::string(name) + "=";
      if (arg.rfind(prefix, 0) == 0)
        return arg.substr(prefix.size());
      if (i + 1 >= argc)
        usage_error(std::string(name) + " needs a value");
      return argv[++i];
    };
    auto is = [&](const char* name) {
      return arg == name || arg.rfind(std::string(name) + "=", 0) == 0;
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << "flowsim " << FLOWSIM_VERSION << "\n";
      std::exit(0);
    } else if (arg == "--headless") {
      o.ui = Ui::kHeadless;
    } else if (is("--ui")) {
      const std::string ui = value("--ui");
      if (ui == "window")
        o.ui = Ui::kWindow;
      else if (ui == "terminal")
        o.ui = Ui::kTerminal;
      else if (ui == "headless")
        o.ui = Ui::kHeadless;
      else if (ui == "auto")
        o.ui = Ui::kAuto;
      else
        usage_error("--ui is window, terminal, headless or auto, not " + ui);
    } else if (is("--scale")) {
      const std::string text = value("--scale");
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || n < 1 || n > 8)
        usage_error("--scale is a whole number from 1 to 8, not " + text);
      o.scale = static_cast<int>(n);
    } else if (is("--aspect")) {
      const std::string aspect = value("--aspect");
      if (aspect == "4:3")
        o.monitor_4_3 = true;
      else if (aspect == "1:1")
        o.monitor_4_3 = false;
      else
        usage_error("--aspect is 4:3 or 1:1, not " + aspect);
    } else if (is("--keys")) {
      o.keys = value("--keys");
    } else if (is("--snapshots")) {
      o.snapshots = value("--snapshots");
    } else if (is("--printer")) {
      o.printer = value("--printer");
    } else if (is("--probe")) {
      o.probes.push_back(parse_probe(value("--probe")));
    } else if (is("--pressure")) {
      const std::string method = value("--pressure");
      if (method == "multigrid")
        o.pressure = flowsim::PressureMethod::kMultigrid;
      else if (method == "setup")
        o.pressure = flowsim::PressureMethod::kSetup;
      else
        usage_error("--pressure is multigrid or setup, not " + method);
    } else {
      usage_error("unknown option " + arg);
    }
  }
  return o;
}

std::string read_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::invalid_argument("cannot read the key script " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A display that a window could be opened on: an X or Wayland session, or a
// video driver that the user named for SDL. Unused in a build without the window.
[[maybe_unused]] bool display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return true;
  }
  return false;
}

bool on_a_terminal() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

// The front end that the options ask for, or the first of window and
// terminal that can run here. Throws FrontEndUnavailable with the whole report
// when none can: the reason, or how to run headless.
std::unique_ptr<flowsim::FrontEnd> choose_screen_front_end(const Options& options) {
  using namespace flowsim;
  std::string window_problem;
#ifdef FLOWSIM_HAVE_WINDOW
  if (options.ui == Ui::kWindow || (options.ui == Ui::kAuto && display_available())) {
    try {
      return std::make_unique<WindowFrontEnd>(WindowOptions{options.scale, options.monitor_4_3});
    } catch (const FrontEndUnavailable& e) {
      if (options.ui == Ui::kWindow)
        throw FrontEndUnavailable(std::string("flowsim: ") + e.what());
      window_problem = std::string("flowsim: ") + e.what() + "\n";
    }
  }
#else
  if (options.ui == Ui::kWindow)
    throw FrontEndUnavailable("flowsim: this flowsim was built without the window (no SDL2)");
#endif
#ifdef FLOWSIM_HAVE_TERMINAL
  if (options.ui == Ui::kTerminal || (options.ui == Ui::kAuto && on_a_terminal())) {
    try {
      return std::make_unique<TerminalFrontEnd>();
    } catch (const FrontEndUnavailable& e) {
      throw FrontEndUnavailable(std::string("flowsim: ") + e.what());
    }
  }
#else
  if (options.ui == Ui::kTerminal)
    throw FrontEndUnavailable("flowsim: this flowsim was built without the terminal (no curses)");
#endif
  std::string how_to = window_problem + kHowToRunHeadless;
  how_to.pop_back();  // the report gets its line end when it is written
  throw FrontEndUnavailable(how_to);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace flowsim;
  const Options options = parse_options(argc, argv);
  if (options.ui == Ui::kHeadless && options.keys.empty())
    usage_error("--headless needs --keys FILE");
  if (options.ui != Ui::kHeadless && !options.keys.empty())
    usage_error("--keys belongs to a headless run: add --headless");
  std::unique_ptr<FrontEnd> front_end;
  int status = 0;
  std::string report;
  try {
    const Font font = Font::load_default();
    if (options.ui == Ui::kHeadless)
      front_end = std::make_unique<HeadlessFrontEnd>(parse_key_script(read_script(options.keys)),
                                                     options.snapshots);
    else
      front_end = choose_screen_front_end(options);
    Machine machine(*front_end, font, options.printer);
    auto program = std::make_unique<Program>(machine);
    program->probes.points = options.probes;
    choose_pressure_method(*program, options.pressure);
    status = run_program(*program);
  } catch (const ProgramExit& exit) {
    status = exit.status;
    report = exit.message;
  } catch (const SystemError& error) {
    status = 1;
    report = std::string("flowsim: ") + error.what();
  } catch (const FrontEndUnavailable& error) {
    status = 2;
    report = error.what();
  } catch (const std::invalid_argument& error) {
    status = 2;
    report = std::string("flowsim: ") + error.what();
  } catch (const std::exception& error) {
    status = 1;
    report = std::string("flowsim: ") + error.what();
  }
  // The window closes and the terminal is given back before the report is
  // written, so that it lands on the user's own screen.
  front_end.reset();
  if (!report.empty())
    std::cerr << report << "\n";
  return status;
}
