#include "frontends/headless/headless_front_end.hpp"

#include <fstream>

#include "core/errors.hpp"
#include "platform/image.hpp"

namespace flowsim {

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<ScriptItem> script,
                                   std::filesystem::path snapshot_dir)
    : script_(std::move(script)), snapshot_dir_(std::move(snapshot_dir)) {}

void HeadlessFrontEnd::wait(Machine& machine) {
  while (next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::kSnap) {
    snapshot(machine, script_[next_].name);
    ++next_;
  }
  if (next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::kKey) {
    machine.keyboard.push(script_[next_].key);
    ++next_;
    return;
  }
  throw ProgramExit{3, "flowsim: key script ended while waiting for a key"};
}

void HeadlessFrontEnd::cycle_started(Machine& machine, int cycle) {
  while (next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::kCycleKey &&
         script_[next_].cycle == cycle) {
    machine.keyboard.push(script_[next_].key);
    ++next_;
  }
}

void HeadlessFrontEnd::snapshot(const Machine& machine, const std::string& name) const {
  std::error_code ec;
  std::filesystem::create_directories(snapshot_dir_, ec);
  const auto txt = snapshot_dir_ / (name + ".txt");
  std::ofstream out(txt, std::ios::binary | std::ios::trunc);
  out << machine.screen.text_dump();
  if (!out)
    throw SystemError(ErrorCode::kPathFileAccessError, txt.string());
  write_png(snapshot_dir_ / (name + ".png"), render(machine.screen));
  if (field_width_ > 0 && field_height_ > 0 && machine.field_view != nullptr &&
      machine.field_view->ready()) {
    write_png(snapshot_dir_ / (name + "-field.png"),
              machine.field_view->picture(field_width_, field_height_));
  }
}

}  // namespace flowsim
