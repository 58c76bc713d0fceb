// The number form: seven significant digits, the shortest of the fixed and
// exponent forms the rule allows, a sign position in front and a blank behind.
#include "core/number_form.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace flowsim {
namespace {

// The significant digits of |value| rounded to `digits` digits (round half to
// even on the binary value, as printf does) and the power of ten of the first.
struct Decimal {
  std::string digits;  // no trailing zeros, at least one digit
  int exponent = 0;    // power of ten of the first digit
};

Decimal decimal_digits(Wide magnitude, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, magnitude);
  Decimal d;
  for (const char* p = buffer; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9')
      d.digits += *p;
  }
  d.exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0')
    d.digits.pop_back();
  return d;
}

std::string non_finite(Wide value) {
  if (std::isnan(value))
    return "NAN";
  return "INF";
}

}  // namespace

std::string number_form(Real value) {
  const Wide v = value;
  if (!std::isfinite(v))
    return std::string(v < 0 ? "-" : " ") + non_finite(v) + " ";
  if (v == 0)
    return " 0 ";
  const Decimal d = decimal_digits(std::fabs(v), 7);
  const int n = static_cast<int>(d.digits.size());
  const int k = d.exponent - (n - 1);  // power of ten of the last digit kept
  std::string body;
  if (k >= -7 && n + k <= 7) {
    const int before = n + k;  // digits before the decimal point
    if (before >= n) {
      body = d.digits + std::string(static_cast<std::size_t>(before - n), '0');
    } else if (before > 0) {
      body = d.digits.substr(0, static_cast<std::size_t>(before)) + "." +
             d.digits.substr(static_cast<std::size_t>(before));
    } else {
      body = "." + std::string(static_cast<std::size_t>(-before), '0') + d.digits;
    }
  } else {
    body = d.digits.substr(0, 1);
    if (n > 1)
      body += "." + d.digits.substr(1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+',
                  std::abs(d.exponent));
    body += exponent;
  }
  return std::string(v < 0 ? "-" : " ") + body + " ";
}

std::string number_form(Int16 value) {
  return number_form(Int32{value});
}

std::string number_form(Int32 value) {
  const long long v = value;
  return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " ";
}

std::string bare_number_form(Real value) {
  std::string text = number_form(value);
  if (!text.empty() && text.front() == ' ')
    text.erase(0, 1);
  if (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::string exponent_form(Real value) {
  const Wide v = value;
  if (!std::isfinite(v))
    return std::string(v < 0 ? "-" : " ") + non_finite(v) + "     ";
  if (v == 0)
    return " 0.00E+00";
  // Every single-precision number has an exact decimal expansion of at most
  // about 150 digits; printing 120 significant digits gives it whole (or
  // enough of it), so rounding half up on it is judged on the exact value.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.119e", std::fabs(v));
  std::string digits;
  for (const char* p = buffer; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9')
      digits += *p;
  }
  int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  int mantissa = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
  if (digits[3] >= '5')
    ++mantissa;
  if (mantissa >= 1000) {
    mantissa /= 10;
    ++exponent;
  }
  char out[32];
  std::snprintf(out, sizeof out, "%c%d.%02dE%c%02d", v < 0 ? '-' : ' ', mantissa / 100,
                mantissa % 100, exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

void zone_step(std::string& line) {
  const std::size_t column = line.size() + 1;  // 1-based column of the next character
  line.append(14 - (column - 1) % 14, ' ');
}

}  // namespace flowsim
