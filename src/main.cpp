// flowsim: the program's entry. Reads the options, chooses a front end,
// builds the virtual PC and runs the system on it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/errors.hpp"
#include "driver/program.hpp"
#include "frontends/headless/headless_front_end.hpp"
#include "platform/font.hpp"
#include "platform/machine.hpp"

namespace {

constexpr const char* kUsage =
    "usage: flowsim [options]\n"
    "\n"
    "An interactive simulator of two-dimensional incompressible viscous flow.\n"
    "\n"
    "options:\n"
    "  --headless           run without a screen, typing the keys of a key script\n"
    "  --ui=headless        the same as --headless\n"
    "  --keys FILE          the key script of a headless run (required there)\n"
    "  --snapshots DIR      where <Snap NAME> writes NAME.txt and NAME.png (default: .)\n"
    "  --printer PATH       the file that receives the printer output (default: PRINTER.TXT)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n";

struct Options {
  bool headless = false;
  std::string keys;
  std::string snapshots = ".";
  std::string printer = "PRINTER.TXT";
};

[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "flowsim: " << message << "\n\n" << kUsage;
  std::exit(2);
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
    } else if (arg == "--headless" || arg == "--ui=headless") {
      o.headless = true;
    } else if (is("--keys")) {
      o.keys = value("--keys");
    } else if (is("--snapshots")) {
      o.snapshots = value("--snapshots");
    } else if (is("--printer")) {
      o.printer = value("--printer");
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

}  // namespace

int main(int argc, char** argv) {
  using namespace flowsim;
  const Options options = parse_options(argc, argv);
  if (!options.headless) {
    std::cerr << "flowsim: no screen to run on. To run without one, give a key script:\n"
                 "  flowsim --headless --keys FILE [--snapshots DIR]\n";
    return 2;
  }
  if (options.keys.empty())
    usage_error("--headless needs --keys FILE");
  try {
    const Font font = Font::load_default();
    HeadlessFrontEnd front_end(parse_key_script(read_script(options.keys)), options.snapshots);
    Machine machine(front_end, font, options.printer);
    auto program = std::make_unique<Program>(machine);
    return run_program(*program);
  } catch (const ProgramExit& exit) {
    if (!exit.message.empty())
      std::cerr << exit.message << "\n";
    return exit.status;
  } catch (const SystemError& error) {
    std::cerr << "flowsim: " << error.what() << "\n";
    return 1;
  } catch (const std::invalid_argument& error) {
    std::cerr << "flowsim: " << error.what() << "\n";
    return 2;
  }
}
