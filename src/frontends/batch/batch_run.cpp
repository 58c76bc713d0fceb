#include "frontends/batch/batch_run.hpp"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <stdexcept>

#include "core/errors.hpp"
#include "display/field_view.hpp"
#include "driver/program.hpp"
#include "driver/restart_file.hpp"
#include "driver/run_export.hpp"
#include "frontends/batch/batch_front_end.hpp"
#include "frontends/batch/batch_progress.hpp"
#include "platform/files.hpp"
#include "setup/named_values.hpp"
#include "setup/setup_file.hpp"
#include "setup/value_lines.hpp"

namespace flowsim {
namespace {

// The export of a batch run reports a failed write on standard error.
class BatchExport : public RunExport {
 public:
  BatchExport(ExportSettings settings, BatchProgress& progress)
      : RunExport(std::move(settings)), progress_(progress) {}

 protected:
  void report(Program&, const std::string& message) override {
    progress_.note("flowsim: " + message);
  }

 private:
  BatchProgress& progress_;
};

// The setup visit without its screens: the file loaded by the load prompt's
// name rule, the changes of --set made as typed into the lines, the value
// lines applied and checked as the editor's Apply does.
void batch_setup(Program& p, const BatchOptions& o) {
  const std::string file = load_file_name(o.setup);
  try {
    const LoadResult result = load_setup_file(file, p.setup);
    if (result.kind == LoadResult::kWrongFile)
      throw std::invalid_argument(file + " is not a setup data file");
    if (result.kind == LoadResult::kRefused)
      throw std::invalid_argument(file + " cannot be used: " + result.reason);
  } catch (const SystemError& error) {
    throw std::invalid_argument("cannot load the setup " + file + ": " + error.message());
  }
  for (const BatchOptions::Set& set : o.sets) {
    if (const auto wrong = set_named_value(p.setup, set.name, set.value))
      throw std::invalid_argument("--set " + set.name + "=" + set.value + ": " + *wrong);
  }
  apply_value_lines(p.setup, p.sim);
  const std::vector<UnusableValue> bad = unusable_values(p.setup, p.sim);
  if (!bad.empty()) {
    std::string text = "the setup cannot be run:";
    for (const UnusableValue& item : bad)
      text += " " + item.what + " " + item.why + ";";
    text.pop_back();
    throw std::invalid_argument(text);
  }
  if (o.until)
    p.sim.TWFIN = *o.until;
}

}  // namespace

int run_batch(const BatchOptions& o, const Font& font, const std::filesystem::path& printer) {
  BatchProgress progress(std::cerr, ::isatty(STDERR_FILENO) != 0);
  BatchFrontEnd front_end(progress);
  Machine machine(front_end, font, printer);
  auto program = std::make_unique<Program>(machine);
  Program& p = *program;
  choose_pressure_method(p, o.pressure);
  FieldViewSettings field_settings;
  field_settings.quantity = o.field_quantity;
  FieldView field_view(p.sim, font, field_settings);
  if (o.field_view) {
    machine.field_view = &field_view;
    p.display.field_picture_width = o.field_width;
    p.display.field_picture_height = o.field_height;
  }
  p.probes.points = o.probes;
  if (o.export_settings)
    p.probes.folder = o.export_settings->folder;
  batch_setup(p, o);
  // The restart file is written at the end: a folder that cannot take it is
  // found before the run, not after it.
  if (o.restart_out) {
    const std::filesystem::path folder = o.restart_out->parent_path();
    try {
      check_file_name(o.restart_out->filename().string());
    } catch (const SystemError& error) {
      throw std::invalid_argument("--restart-out " + o.restart_out->string() + ": " +
                                  error.message());
    }
    open_output_folder(folder.empty() ? "." : folder, "the folder of --restart-out");
  }
  std::optional<BatchExport> run_export;
  if (o.export_settings) {
    open_export_folder(*o.export_settings);
    run_export.emplace(*o.export_settings, progress);
    p.observer = &*run_export;
  }
  start_run(p);
  if (o.restart_in) {
    try {
      const RestartReadResult read = read_restart(p.sim, *o.restart_in);
      if (read.skipped > 0)
        progress.note("flowsim: " + std::to_string(read.skipped) + " records of " +
                      o.restart_in->string() + " lie outside this grid and were skipped");
    } catch (const SystemError& error) {
      throw std::invalid_argument("cannot read the restart file " + o.restart_in->string() + ": " +
                                  error.message());
    }
  }
  p.flags.CAPTURE = 0;

  // From here on fields exist, and whatever ends the run keeps them.
  auto save_restart = [&] {
    if (o.restart_out)
      write_restart(p.sim, *o.restart_out);
  };
  front_end.follow(p.sim);
  try {
    first_pass(p);
    run_cycles(p);
  } catch (const SystemError&) {
    progress.finish(p.sim, front_end.cycles());
    try {
      save_restart();
    } catch (const SystemError& error) {
      progress.note(std::string("flowsim: ") + error.what() + ": restart data not saved");
    }
    throw;
  }
  progress.finish(p.sim, front_end.cycles());
  // A printer that fails is noted under the plot and the listings go on to
  // the screen only; no one sees that screen here.
  if (p.display.printer_off)
    progress.note("flowsim: the printer file " + printer.string() +
                  " could not be written; the listings after the failure were not printed");
  try {
    save_restart();
  } catch (const SystemError& error) {
    throw SystemError(error.code(), o.restart_out->string() + ": restart data not saved");
  }

  if (const int sig = front_end.stop_signal(); sig != 0)
    return 128 + sig;
  if (p.flags.nonconverged_cycle) {
    progress.note("flowsim: the pressure iteration reached its limit in cycle " +
                  std::to_string(*p.flags.nonconverged_cycle) +
                  " (ITER = " + std::to_string(p.sim.ITER) + ")");
    return kBatchIterationLimit;
  }
  return kBatchDone;
}

}  // namespace flowsim
