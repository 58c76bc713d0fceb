#include "display/cell_template.hpp"

#include "display/number_form.hpp"

namespace flowsim {

std::string whole_number_field(long value) {
  const std::string digits = std::to_string(value);
  if (digits.size() > 2)
    return "%" + digits;
  return std::string(2 - digits.size(), ' ') + digits;
}

std::string cell_line(long I, long J, Real U, Real V, Real P) {
  return whole_number_field(I) + "  " + whole_number_field(J) + "  " + exponent_form(U) + "  " +
         exponent_form(V) + "  " + exponent_form(P);
}

}  // namespace flowsim
