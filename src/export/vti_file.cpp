#include "export/vti_file.hpp"

#include <bit>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "export/number_text.hpp"
#include "platform/files.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {
namespace {

static_assert(sizeof(Real) == 4, "the arrays are written as Float32");
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the byte order of the appended data is named in the file");

// Grids from this many cells on derive their quantities on several threads.
constexpr Wide kThreadedCells = 1 << 14;

struct Array {
  const char* name;
  int components;
  std::vector<Real> values;
  // The bytes of the values as the machine stores them.
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(Real)};
  }
};

// One line of the cell data, naming the type, the name, the number of
// components and where the array starts in the appended block.
std::string data_array(const char* type, const char* name, int components, std::uint64_t offset) {
  std::string xml = "        <DataArray type=\"";
  xml += type;
  xml += "\" Name=\"";
  xml += name;
  xml += "\"";
  if (components != 1)
    xml += " NumberOfComponents=\"" + std::to_string(components) + "\"";
  xml += " format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
  return xml;
}

std::string field_value(const char* type, const char* name, const std::string& value) {
  return std::string("      <DataArray type=\"") + type + "\" Name=\"" + name +
         "\" NumberOfTuples=\"1\" format=\"ascii\">" + value + "</DataArray>\n";
}

}  // namespace

void write_vti(const SimulationState& s, Real time, const std::filesystem::path& folder,
               std::string_view name) {
  // The five quantities are derived side by side on a large grid, where the
  // derivation would otherwise cost more than writing the bytes.
  const bool large = (s.IBAR * Wide{s.JBAR}) >= kThreadedCells;
  const auto policy = large ? std::launch::async : std::launch::deferred;
  auto derive = [&](Quantity q) { return std::async(policy, derive_field, std::cref(s), q); };
  auto u_task = derive(Quantity::kU), v_task = derive(Quantity::kV);
  auto p_task = derive(Quantity::kPressure), speed_task = derive(Quantity::kSpeed);
  auto vorticity_task = derive(Quantity::kVorticity);
  const CellField u = u_task.get();
  const CellField v = v_task.get();
  const std::size_t cells = u.values.size();
  Array velocity{"velocity", 3, std::vector<Real>(3 * cells, 0.0f)};
  for (std::size_t k = 0; k < cells; ++k) {
    velocity.values[3 * k] = u.values[k];
    velocity.values[3 * k + 1] = v.values[k];
  }
  // The solid cells, 1 for a solid cell and 0 for fluid, only in a region
  // with bodies: a run without them keeps the files it always had. Where a
  // picture covers cells in part, each cell's covered share instead.
  std::vector<std::uint8_t> solid;
  Array fraction{"solid", 1, {}};
  if (s.has_partial_cells()) {
    fraction.values.reserve(cells);
    for (int J = 2; J <= loop_last(s.JLAST); ++J)
      for (int I = 2; I <= loop_last(s.ILAST); ++I)
        fraction.values.push_back(s.solid_fraction(I, J));
  } else if (s.has_solid_cells()) {
    solid.reserve(cells);
    for (int J = 2; J <= loop_last(s.JLAST); ++J)
      for (int I = 2; I <= loop_last(s.ILAST); ++I)
        solid.push_back(s.is_solid(I, J) ? 1 : 0);
  }
  std::vector<Array> arrays;
  arrays.push_back(std::move(velocity));
  arrays.push_back({"pressure", 1, p_task.get().values});
  arrays.push_back({"speed", 1, speed_task.get().values});
  arrays.push_back({"vorticity", 1, vorticity_task.get().values});
  // The temperature only in a run with heat: one without keeps its files.
  if (s.HEAT && !s.T.empty())
    arrays.push_back({"temperature", 1, derive_field(s, Quantity::kTemperature).values});
  // The dye likewise only in a run with dye.
  if (!s.C.empty())
    arrays.push_back({"dye", 1, derive_field(s, Quantity::kDye).values});

  const std::string extent =
      "0 " + std::to_string(u.columns) + " 0 " + std::to_string(u.rows) + " 0 0";
  std::string xml = "<?xml version=\"1.0\"?>\n";
  xml += "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"";
  xml += std::endian::native == std::endian::little ? "LittleEndian" : "BigEndian";
  xml += "\" header_type=\"UInt64\">\n";
  xml += "  <ImageData WholeExtent=\"" + extent + "\" Origin=\"0 0 0\" Spacing=\"" +
         real_text(s.DELX) + " " + real_text(s.DELY) + " 1\">\n";
  xml += "    <FieldData>\n";
  xml += field_value("Float32", "TIME", real_text(time));
  xml += field_value("Int32", "CYCLE", std::to_string(s.CYCLE));
  xml += field_value("Int32", "AXISYMMETRIC", s.CYL == 1 ? "1" : "0");
  xml += "    </FieldData>\n";
  xml += "    <Piece Extent=\"" + extent + "\">\n";
  xml += "      <CellData Vectors=\"velocity\" Scalars=\"pressure\">\n";
  // Each array of the appended block is its length as a 64-bit number and
  // then its bytes; the offsets count from the byte after the underscore.
  std::uint64_t offset = 0;
  for (const Array& a : arrays) {
    xml += data_array("Float32", a.name, a.components, offset);
    offset += sizeof(std::uint64_t) + a.bytes().size();
  }
  if (!solid.empty())
    xml += data_array("UInt8", "solid", 1, offset);
  if (!fraction.values.empty())
    xml += data_array("Float32", fraction.name, 1, offset);
  xml += "      </CellData>\n";
  xml += "    </Piece>\n";
  xml += "  </ImageData>\n";
  xml += "  <AppendedData encoding=\"raw\">\n   _";

  SafeFileWriter out(folder, name);
  out.write(xml);
  auto append = [&out](std::string_view bytes) {
    const std::uint64_t length = bytes.size();
    out.write(std::string_view(reinterpret_cast<const char*>(&length), sizeof length));
    out.write(bytes);
  };
  for (const Array& a : arrays)
    append(a.bytes());
  if (!solid.empty())
    append(std::string_view(reinterpret_cast<const char*>(solid.data()), solid.size()));
  if (!fraction.values.empty())
    append(fraction.bytes());
  out.write("\n  </AppendedData>\n</VTKFile>\n");
  out.commit();
}

}  // namespace flowsim
