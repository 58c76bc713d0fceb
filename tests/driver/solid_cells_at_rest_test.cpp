// A solid cell is at rest in every output. For a setup with bodies a few
// cycles into its run, each output (the restart file, the VTI and CSV
// exports, probes inside and just outside a body, the printed listing, the
// field view's values and its picture) shows 0 for every velocity, pressure,
// speed and vorticity of a solid cell, and the exports flag each solid cell
// as such; none of them changes when the values the solver keeps inside and
// on the bodies (the mirrored faces, the closed faces, the solid cells'
// pressure) are replaced by others: no output reads them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/field_view.hpp"
#include "display/listings.hpp"
#include "driver/probe_file.hpp"
#include "driver/restart_file.hpp"
#include "export/csv_file.hpp"
#include "export/export_cases.hpp"
#include "export/vti_file.hpp"
#include "setup/setup_file.hpp"
#include "setup/value_lines.hpp"
#include "solver/derived_fields.hpp"
#include "solver/solver_cases.hpp"
#include "support/problem.hpp"
#include "support/scripted_machine.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

// What an output shows: the numbers it gives each solid cell, and the whole
// of what it shows, which must not depend on the values inside the bodies.
struct Shown {
  std::vector<std::pair<GridCell, std::vector<double>>> solid;
  std::string text;
};

// The numbers of a line of text separated by blanks or commas.
std::vector<double> numbers_in(std::string line) {
  for (char& c : line)
    if (c == ',')
      c = ' ';
  std::istringstream in(line);
  std::vector<double> values;
  for (std::string item; in >> item;) {
    try {
      values.push_back(std::stod(item));
    } catch (const std::exception&) {
      return {};
    }
  }
  return values;
}

// The records "I J U V P" of a restart file or a listing: each line of five
// numbers whose first two are the cell's subscripts.
Shown cell_records(const SimulationState& s, const std::string& text) {
  Shown shown;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::vector<double> v = numbers_in(line);
    if (v.size() != 5)
      continue;
    shown.text += line + "\n";
    const GridCell cell{static_cast<int>(v[0]), static_cast<int>(v[1])};
    if (s.is_solid(cell.I, cell.J))
      shown.solid.push_back({cell, {v[2], v[3], v[4]}});
  }
  return shown;
}

// The interior cell of place k in the files' cell order: row after row from
// the bottom, left to right.
GridCell interior_cell(const SimulationState& s, std::size_t k) {
  const int columns = loop_last(s.ILAST) - 1;
  return {static_cast<int>(k % columns) + 2, static_cast<int>(k / columns) + 2};
}

// A point inside the body that holds solid cell (I,J), and the point of the
// fluid a tenth of a cell to the left of that body's left face in the row.
struct Probes {
  ProbePoint inside, outside;
};
Probes probes_at(const SimulationState& s, GridCell solid) {
  int I = solid.I;
  while (s.is_solid(I - 1, solid.J))
    --I;
  const Real y = cell_centre_y(s, solid.J);
  return {{cell_centre_x(s, solid.I), y}, {static_cast<Real>((I - 2.1) * Wide{s.DELX}), y}};
}

struct Output {
  const char* name;
  std::function<Shown(const SimulationState&, const testing::ScratchDir&)> show;
};

const Output kOutputs[] = {
    {"restart file",
     [](const SimulationState& s, const testing::ScratchDir& dir) {
       write_restart(s, dir / "RESTART.DAT");
       return cell_records(s, testing::read_file(dir / "RESTART.DAT"));
     }},
    {"listing",
     [](const SimulationState& s, const testing::ScratchDir&) {
       testing::ScriptedMachine machine("");
       SimulationState listed = s;
       listed.HDCPY = "Y";
       DisplayState d;
       output_listing(*machine, listed, d);
       return cell_records(s, testing::read_file(machine.dir() / "PRINTER.TXT"));
     }},
    {"CSV export",
     [](const SimulationState& s, const testing::ScratchDir& dir) {
       write_csv(s, dir.path(), "F.csv");
       Shown shown;
       shown.text = testing::read_file(dir / "F.csv");
       std::istringstream in(shown.text);
       std::string line;
       std::getline(in, line);  // the header
       for (std::size_t k = 0; std::getline(in, line); ++k) {
         // x, y, the five quantities and the solid flag.
         const std::vector<double> v = numbers_in(line);
         const GridCell cell = interior_cell(s, k);
         EXPECT_EQ(v.size(), 8u) << line;
         EXPECT_EQ(v.back(), s.is_solid(cell.I, cell.J) ? 1 : 0) << line;
         if (s.is_solid(cell.I, cell.J))
           shown.solid.push_back({cell, {v.begin() + 2, v.begin() + 7}});
       }
       return shown;
     }},
    {"VTI export",
     [](const SimulationState& s, const testing::ScratchDir& dir) {
       write_vti(s, dir.path(), "F.vti");
       Shown shown;
       shown.text = testing::read_file(dir / "F.vti");
       const testing::VtiFile file = testing::read_vti(dir / "F.vti");
       const std::vector<std::uint8_t>& flags = file.flags.at("solid");
       for (std::size_t k = 0; k < flags.size(); ++k) {
         const GridCell cell = interior_cell(s, k);
         EXPECT_EQ(flags[k], s.is_solid(cell.I, cell.J) ? 1 : 0)
             << "cell " << cell.I << "," << cell.J;
       }
       for (const auto& [name, values] : file.cells) {
         const std::size_t components = name == "velocity" ? 3 : 1;
         for (std::size_t k = 0; k < values.size() / components; ++k) {
           const GridCell cell = interior_cell(s, k);
           if (s.is_solid(cell.I, cell.J))
             shown.solid.push_back(
                 {cell, {values.begin() + k * components, values.begin() + (k + 1) * components}});
         }
       }
       return shown;
     }},
    {"probes",
     [](const SimulationState& s, const testing::ScratchDir& dir) {
       Shown shown;
       for (int J = 2; J <= loop_last(s.JLAST); ++J) {
         for (int I = 2; I <= loop_last(s.ILAST); ++I) {
           if (!s.is_solid(I, J))
             continue;
           const Probes p = probes_at(s, {I, J});
           ProbeRecorder recorder;
           recorder.points = {p.inside, p.outside};
           recorder.folder = dir.path();
           recorder.start(s);
           recorder.flush();
           const std::string text = testing::read_file(probe_file_path(dir.path(), 1));
           shown.text += text;
           std::istringstream in(text);
           std::string line;
           std::getline(in, line);  // the header
           std::getline(in, line);  // the probe inside
           const std::vector<double> v = numbers_in(line);
           shown.solid.push_back({{I, J}, {v.begin() + 3, v.end()}});
         }
       }
       return shown;
     }},
    {"field view values",
     [](const SimulationState& s, const testing::ScratchDir&) {
       Shown shown;
       for (Quantity q : {Quantity::kSpeed, Quantity::kVorticity, Quantity::kPressure, Quantity::kU,
                          Quantity::kV}) {
         const CellField field = derive_field(s, q);
         for (std::size_t k = 0; k < field.values.size(); ++k) {
           const GridCell cell = interior_cell(s, k);
           shown.text += std::to_string(field.values[k]) + " ";
           if (s.is_solid(cell.I, cell.J))
             shown.solid.push_back({cell, {field.values[k]}});
         }
       }
       return shown;
     }},
    {"field view picture",
     [](const SimulationState& s, const testing::ScratchDir&) {
       FieldViewSettings settings;
       Image image{320, 160, {}};
       draw_field_map(s, settings, image);
       return Shown{{}, std::string(image.rgb.begin(), image.rgb.end())};
     }},
};

// The state with every value that the solid cells' rule hides set to
// `value`: the faces beside a solid cell and the solid cells' pressure.
SimulationState with_bodies_holding(SimulationState s, Real value) {
  for (int J = 0; J < s.U.jdim(); ++J) {
    for (int I = 0; I < s.U.idim(); ++I) {
      if (s.u_face_at_rest(I, J))
        s.U(I, J) = value;
      if (s.v_face_at_rest(I, J))
        s.V(I, J) = value;
      if (s.is_solid(I, J))
        s.P(I, J) = value;
    }
  }
  return s;
}

// A setup a few cycles into its run.
SimulationState running(InputParameters in, int cycles) {
  SimulationState s;
  static_cast<InputParameters&>(s) = std::move(in);
  testing::start_run(s);
  for (int n = 0; n < cycles; ++n)
    testing::run_cycle(s);
  return s;
}

InputParameters shipped(const std::string& name) {
  SetupTables t;
  EXPECT_EQ(load_setup_file(name, t).kind, LoadResult::kLoaded);
  InputParameters in;
  apply_value_lines(t, in);
  return in;
}

struct Body {
  const char* name;
  std::function<SimulationState()> make;
};

const Body kBodies[] = {
    {"STEP", [] { return running(shipped("STEP.DAT"), 5); }},
    {"a block in a channel",
     [] {
       return running(
           testing::Problem(8, 6)
               .cells(0.25F, 0.25F)
               .viscosity(0.1F)
               .time_step(0.02F)
               .sides(6, 3, 2, 2)
               .with([](InputParameters& in) { in.VLB = 1; })
               .obstacles({"........", "........", "...##...", "...##...", "...##...", "........"})
               .inputs(),
           5);
     }},
};

TEST(SolidCells, AreAtRestInEveryOutput) {
  for (const Body& body : kBodies) {
    SCOPED_TRACE(body.name);
    const SimulationState s = body.make();
    ASSERT_TRUE(s.has_solid_cells());
    const SimulationState spoiled = with_bodies_holding(s, 1e6F);
    for (const Output& output : kOutputs) {
      SCOPED_TRACE(output.name);
      testing::ScratchDir dir;
      const Shown shown = output.show(s, dir);
      EXPECT_FALSE(shown.text.empty());
      for (const auto& [cell, values] : shown.solid)
        for (double value : values)
          EXPECT_EQ(value, 0) << "cell " << cell.I << "," << cell.J;
      EXPECT_EQ(output.show(spoiled, dir).text, shown.text)
          << "reads what the solver keeps inside a body";
    }
  }
}

}  // namespace
}  // namespace flowsim
