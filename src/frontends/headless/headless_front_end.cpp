#include "frontends/headless/headless_front_end.hpp"

#include <fstream>

#include "core/errors.hpp"
#include "platform/field_picture.hpp"
#include "platform/image.hpp"

namespace flowsim {

HeadlessFrontEnd::HeadlessFrontEnd(KeyScript script, std::filesystem::path snapshot_dir)
    : script_(std::move(script)), snapshot_dir_(std::move(snapshot_dir)) {}

void HeadlessFrontEnd::wait(Machine& machine) {
  const ScriptItem* item = script_.next();
  while (item != nullptr && item->kind == ScriptItem::Kind::kSnap) {
    snapshot(machine, item->name);
    script_.take();
    item = script_.next();
  }
  if (item != nullptr && item->kind == ScriptItem::Kind::kKey) {
    type(machine, *item);
    script_.take();
    return;
  }
  if (item != nullptr) {
    // Keys remain, but the next one belongs to a cycle: the program waits for
    // a key before the run reaches that cycle (or the run is over).
    std::string reached = last_cycle_ ? "the run last started cycle " + std::to_string(*last_cycle_)
                                      : "no cycle has started";
    throw ProgramExit{3,
                      "flowsim: key script stuck: the program waits for a key, but the next "
                      "key is for cycle " +
                          std::to_string(item->cycle) + " (" + reached + "); " +
                          std::to_string(script_.keys_left()) + " keys left"};
  }
  throw ProgramExit{3, "flowsim: key script ended while waiting for a key"};
}

void HeadlessFrontEnd::cycle_started(Machine& machine, int cycle) {
  last_cycle_ = cycle;
  for (const ScriptItem* item = script_.next();
       item != nullptr && item->kind == ScriptItem::Kind::kCycleKey && item->cycle == cycle;
       item = script_.next()) {
    type(machine, *item);
    script_.take();
  }
}

void HeadlessFrontEnd::type(Machine& machine, const ScriptItem& item) {
  if (item.stroke)
    machine.paint.push(*item.stroke);
  else
    machine.keyboard.push(item.key);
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
