#include "export/pvd_file.hpp"

#include "export/number_text.hpp"
#include "platform/files.hpp"

namespace flowsim {

void write_pvd(const std::vector<SeriesEntry>& entries, const std::filesystem::path& folder,
               std::string_view name) {
  std::string xml = "<?xml version=\"1.0\"?>\n";
  xml += "<VTKFile type=\"Collection\" version=\"0.1\">\n";
  xml += "  <Collection>\n";
  for (const SeriesEntry& e : entries)
    xml += "    <DataSet timestep=\"" + real_text(e.TIME) + "\" part=\"0\" file=\"" + e.file +
           "\"/>\n";
  xml += "  </Collection>\n";
  xml += "</VTKFile>\n";
  SafeFileWriter out(folder, name);
  out.write(xml);
  out.commit();
}

}  // namespace flowsim
