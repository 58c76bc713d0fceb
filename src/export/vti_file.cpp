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
};

std::string data_array(const Array& a, std::uint64_t offset) {
  std::string xml = "        <DataArray type=\"Float32\" Name=\"";
  xml += a.name;
  xml += "\"";
  if (a.components != 1)
    xml += " NumberOfComponents=\"" + std::to_string(a.components) + "\"";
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
  const Array arrays[] = {
      std::move(velocity),
      {"pressure", 1, p_task.get().values},
      {"speed", 1, speed_task.get().values},
      {"vorticity", 1, vorticity_task.get().values},
  };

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
  std::uint64_t offset = 0;
  for (const Array& a : arrays) {
    xml += data_array(a, offset);
    offset += sizeof(std::uint64_t) + a.values.size() * sizeof(Real);
  }
  xml += "      </CellData>\n";
  xml += "    </Piece>\n";
  xml += "  </ImageData>\n";
  xml += "  <AppendedData encoding=\"raw\">\n   _";

  SafeFileWriter out(folder, name);
  out.write(xml);
  for (const Array& a : arrays) {
    const std::uint64_t bytes = a.values.size() * sizeof(Real);
    out.write(std::string_view(reinterpret_cast<const char*>(&bytes), sizeof bytes));
    out.write(std::string_view(reinterpret_cast<const char*>(a.values.data()), bytes));
  }
  out.write("\n  </AppendedData>\n</VTKFile>\n");
  out.commit();
}

}  // namespace flowsim
