// The number form, the exponent form of the cell template and the zone step.
#include "core/number_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace flowsim {
namespace {

struct RealCase {
  Real value;
  const char* text;
};

TEST(NumberForm, FixedAndExponentForms) {
  const RealCase cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {0.01f, " .01 "},
      {0.1f, " .1 "},  // 0.100000001490116 rounds to one digit
      {2.0f, " 2 "},
      {-2.5f, "-2.5 "},
      {123456.7f, " 123456.7 "},
      {1234567.0f, " 1234567 "},
      {1000000.0f, " 1000000 "},  // seven digits before the point: still fixed
      {9999999.0f, " 9999999 "},
      {0.0000001f, " .0000001 "},       // last digit at 10^-7: still fixed
      {0.1234567f, " .1234567 "},       // seven digits, the last at 10^-7
      {0.01234567f, " 1.234567E-02 "},  // last digit at 10^-8: exponent form
      {0.00001234f, " 1.234E-05 "},
      {1.0e7f, " 1E+07 "},  // eight digits before the point
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {99999992.0f, " 9.999999E+07 "},
      {1.0e-8f, " 1E-08 "},
      {1.0e10f, " 1E+10 "},
      {-1.0e10f, "-1E+10 "},
      {std::numeric_limits<Real>::denorm_min(), " 1.401298E-45 "},
      {std::numeric_limits<Real>::max(), " 3.402823E+38 "},
  };
  for (const RealCase& c : cases)
    EXPECT_EQ(number_form(c.value), c.text) << c.value;
}

TEST(NumberForm, NonFiniteValuesHaveReadableTexts) {
  const Real inf = std::numeric_limits<Real>::infinity();
  EXPECT_EQ(number_form(inf), " INF ");
  EXPECT_EQ(number_form(-inf), "-INF ");
  EXPECT_EQ(number_form(std::numeric_limits<Real>::quiet_NaN()), " NAN ");
  EXPECT_EQ(number_form(-std::numeric_limits<Real>::quiet_NaN()), " NAN ");
}

TEST(NumberForm, SixteenBitIntegersWithAllTheirDigits) {
  const struct {
    Int16 value;
    const char* text;
  } cases[] = {
      {0, " 0 "},         {5, " 5 "},          {-1, "-1 "},
      {32767, " 32767 "}, {-32768, "-32768 "}, {1000, " 1000 "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(number_form(c.value), c.text) << c.value;
}

TEST(ExponentForm, ThreeSignificantDigitsRoundedOnTheExactValue) {
  const RealCase cases[] = {
      {2.0f, " 2.00E+00"},
      {3.0f, " 3.00E+00"},
      {0.5f, " 5.00E-01"},
      {-0.0123f, "-1.23E-02"},
      {12.5f, " 1.25E+01"},
      {0.0f, " 0.00E+00"},
      {-0.0f, " 0.00E+00"},
      {1.125f, " 1.13E+00"},  // an exact half rounds up, not to even
      {0.125f, " 1.25E-01"},
      {9.995f, " 9.99E+00"},   // stored as 9.99499988..., below the half
      {2.675f, " 2.67E+00"},   // stored as 2.67499995...
      {9.9951f, " 1.00E+01"},  // rounding up carries into the exponent
      {-999.5f, "-1.00E+03"},
      {1.0e-40f, " 1.00E-40"},  // a subnormal, stored as 9.99994610...E-41
      {std::numeric_limits<Real>::max(), " 3.40E+38"},
      {1.0e10f, " 1.00E+10"},
  };
  for (const RealCase& c : cases) {
    const std::string text = exponent_form(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_EQ(text.size(), 9u) << c.value;
  }
}

TEST(ExponentForm, NonFiniteValuesKeepTheFieldWidth) {
  const Real inf = std::numeric_limits<Real>::infinity();
  EXPECT_EQ(exponent_form(inf), " INF     ");
  EXPECT_EQ(exponent_form(-inf), "-INF     ");
  EXPECT_EQ(exponent_form(std::numeric_limits<Real>::quiet_NaN()), " NAN     ");
}

TEST(ZoneStep, BlanksToTheNextPrintZone) {
  const struct {
    std::size_t length;  // characters already on the line
    std::size_t blanks;
  } cases[] = {
      {0, 14},  // at the start of the first zone: on to the second
      {1, 13},
      {9, 5},    // "IBAR= 10 " then "JBAR=" in column 15
      {13, 1},   // one column before a zone start: one blank
      {14, 14},  // ends exactly at a zone start (column 15): a whole zone
      {15, 13},
      {27, 1},
      {28, 14},
      {41, 1},
      {56, 14},
      {60, 10},
      {70, 14},  // column 71 is the last zone start of 80 columns; the next is
                 // 85
      {84, 14},
  };
  for (const auto& c : cases) {
    std::string line(c.length, 'x');
    zone_step(line);
    EXPECT_EQ(line.size(), c.length + c.blanks) << "from " << c.length << " characters";
    EXPECT_EQ(line.find_first_not_of('x', c.length), c.length);
    EXPECT_EQ(line.substr(c.length), std::string(c.blanks, ' '));
  }
}

}  // namespace
}  // namespace flowsim
