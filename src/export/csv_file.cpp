#include "export/csv_file.hpp"

#include <string>

#include "export/number_text.hpp"
#include "platform/files.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {

void write_csv(const SimulationState& s, const std::filesystem::path& folder,
               std::string_view name) {
  SafeFileWriter out(folder, name);
  out.write(kCsvHeader);
  out.write("\n");
  // Rows are gathered in a buffer of a few hundred kilobytes and written in
  // one piece each time it fills.
  constexpr std::size_t kRowMax = 7 * (kMaxRealText + 1);
  constexpr std::size_t kBufferSize = 1 << 18;
  std::string buffer(kBufferSize, '\0');
  char* const begin = buffer.data();
  char* p = begin;
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  for (int J = 2; J <= jlast; ++J) {
    const Real y = cell_centre_y(s, J);
    for (int I = 2; I <= ilast; ++I) {
      if (static_cast<std::size_t>(p - begin) + kRowMax > kBufferSize) {
        out.write(std::string_view(begin, static_cast<std::size_t>(p - begin)));
        p = begin;
      }
      p = put_real(p, cell_centre_x(s, I));
      *p++ = ',';
      p = put_real(p, y);
      *p++ = ',';
      p = put_real(p, cell_u(s, I, J));
      *p++ = ',';
      p = put_real(p, cell_v(s, I, J));
      *p++ = ',';
      p = put_real(p, s.P(I, J));
      *p++ = ',';
      p = put_real(p, cell_speed(s, I, J));
      *p++ = ',';
      p = put_real(p, cell_vorticity(s, I, J));
      *p++ = '\n';
    }
  }
  out.write(std::string_view(begin, static_cast<std::size_t>(p - begin)));
  out.commit();
}

}  // namespace flowsim
