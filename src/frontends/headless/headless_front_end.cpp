#include "frontends/headless/headless_front_end.hpp"

#include <algorithm>
#include <fstream>

#include "core/errors.hpp"
#include "platform/field_picture.hpp"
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
  if (next_ < script_.size()) {
    // Keys remain, but the next one belongs to a cycle: the program waits for
    // a key before the run reaches that cycle (or the run is over).
    const std::size_t left = static_cast<std::size_t>(
        std::count_if(script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end(),
                      [](const ScriptItem& item) { return item.kind != ScriptItem::Kind::kSnap; }));
    std::string reached = last_cycle_ ? "the run last started cycle " + std::to_string(*last_cycle_)
                                      : "no cycle has started";
    throw ProgramExit{3,
                      "flowsim: key script stuck: the program waits for a key, but the next "
                      "key is for cycle " +
                          std::to_string(script_[next_].cycle) + " (" + reached + "); " +
                          std::to_string(left) + " keys left"};
  }
  throw ProgramExit{3, "flowsim: key script ended while waiting for a key"};
}

void HeadlessFrontEnd::cycle_started(Machine& machine, int cycle) {
  last_cycle_ = cycle;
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
  write_screen_png(snapshot_dir_ / (name + ".png"), machine.screen, machine.picture_aspect);
  write_field_png(snapshot_dir_ / (name + "-field.png"), machine.field_view, field_width_,
                  field_height_);
}

}  // namespace flowsim
