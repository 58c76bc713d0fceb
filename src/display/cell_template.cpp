#include "display/cell_template.hpp"

#include <algorithm>

#include "core/number_form.hpp"

namespace flowsim {

std::string whole_number_field(long value, int width) {
  const std::string digits = std::to_string(value);
  const std::size_t field = static_cast<std::size_t>(std::max(width, 1));
  if (digits.size() > field)
    return "%" + digits;
  return std::string(field - digits.size(), ' ') + digits;
}

std::string cell_line(long I, long J, Real U, Real V, Real P, int width) {
  return whole_number_field(I, width) + "  " + whole_number_field(J, width) + "  " +
         exponent_form(U) + "  " + exponent_form(V) + "  " + exponent_form(P);
}

int index_field_width(long largest) {
  return std::max(2, static_cast<int>(std::to_string(largest).size()));
}

std::string index_heading(int width, std::string_view rest) {
  const std::string pad(static_cast<std::size_t>(std::max(width, 1) - 1), ' ');
  return pad + "I  " + pad + "J" + std::string(rest);
}

}  // namespace flowsim
