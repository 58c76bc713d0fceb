// What a run takes from the command line whatever runs it, the window, the
// terminal, a key script or a batch run: the pressure method and its threads,
// the probes, the forces on the bodies, the dye's releases, the export of the
// fields and the field view's pictures.
#pragma once

#include <optional>
#include <vector>

#include "driver/probe_file.hpp"
#include "driver/program.hpp"
#include "export/export_settings.hpp"
#include "solver/derived_fields.hpp"
#include "solver/thread_team.hpp"

namespace flowsim {

struct RunOptions {
  std::optional<ExportSettings> export_settings;  // --export DIR
  int threads = 0;                                // --threads N; 0: solver_threads() chooses
  std::vector<ProbePoint> probes;                 // --probe X,Y, in their order
  bool forces = false;                            // --forces: FORCES.csv of the bodies
  bool sub_cell = false;                          // --sub-cell: walls held between the faces
  std::optional<Real> reference_U, reference_L;   // --reference U,L of the coefficients
  // --pressure=...; without it the setup's PRESSURE line chooses.
  std::optional<PressureMethod> pressure;
  std::vector<DyePoint> dye_points;  // --dye X,Y, in their order
  int dye_bands = 0;                 // --dye-bands N across each inflow side
  // --field-view: the field view shown from the start, and its picture, of
  // this quantity and size, written beside each picture the run writes.
  bool field_view = false;
  Quantity field_quantity = Quantity::kSpeed;
  int field_width = 1280;
  int field_height = 800;
};

// Gives the program the pressure method, the solver its threads, the probes,
// the dye's releases and the forces (into the export folder when there is one; the forces'
// file with --forces or --export) and the size of the field pictures. The
// field view itself belongs to whoever shows it.
inline void apply_run_options(Program& p, const RunOptions& o) {
  p.options.given = o.pressure;
  choose_pressure_method(p, o.pressure.value_or(PressureMethod::kSetup));
  set_solver_threads(o.threads);
  p.probes.points = o.probes;
  p.forces.file = o.forces || o.export_settings;
  p.forces.asked = o.forces;
  p.forces.set_U = o.reference_U;
  p.forces.set_L = o.reference_L;
  p.sim.SUB_CELL = o.sub_cell;
  // The dye's releases go with the run's inputs: each derived-constant pass
  // starts the dye from them.
  p.sim.DYEAT = o.dye_points;
  p.sim.DYEBANDS = o.dye_bands;
  if (o.export_settings)
    p.probes.folder = p.heat.folder = p.forces.folder = o.export_settings->folder;
  if (o.field_view) {
    p.display.field_picture_width = o.field_width;
    p.display.field_picture_height = o.field_height;
  }
}

}  // namespace flowsim
