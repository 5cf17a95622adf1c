#include "kml/FloatToKml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct TCase {
  double value;
  const char* text;
};

// Expected texts come from the exact decimal expansion of each double.
const TCase Cases[] = {
    {0.0,                       "0.00000000"},
    {-0.0,                      "-0.00000000"},
    {0.5,                       "0.50000000"},
    {-1.5,                      "-1.50000000"},
    {47.123456789,              "47.12345679"},
    {1234.5,                    "1234.50000000"},
    {-0.000000001,              "-0.00000000"},
    {5e-324,                    "0.00000000"},
    {1e-8,                      "0.00000001"},
    {0.1,                       "0.10000000"},
    {304.8,                     "304.80000000"},
    {47.12345504760742,         "47.12345505"},    // 47.123456 as a 32-bit float
    // Exact ties round away from zero where printf would round to even.
    {0.001953125,               "0.00195313"},     // 1/512
    {-0.001953125,              "-0.00195313"},
    {0.009765625,               "0.00976563"},     // 5/512
    {0.0009765625,              "0.00097656"},     // 1/1024: ten decimals, no tie
    // Near-ties decided by the exact binary value.
    {2.5e-9,                    "0.00000000"},
    {5e-9,                      "0.00000001"},     // stored slightly above 5e-9
    {-5e-9,                     "-0.00000001"},
    {0.999999995,               "1.00000000"},
    {9.999999999,               "10.00000000"},
    {9999999999.999998,         "9999999999.99999809"},
    // From 1e10 on, 18 significant digits, rounded half away from zero.
    {1e10,                      "10000000000.00000000"},
    {-1e10,                     "-10000000000.00000000"},
    {12345678901.123456789,     "12345678901.12345700"},
    {12345678901.0 + 1.0 / 256, "12345678901.00390630"},  // exact tie at the 18th digit
    {1152921504606846976.0,     "1152921504606846980.00000000"},  // 2^60
    {123456789012345678901.0,   "123456789012345684000.00000000"},
    {1e35,                      "99999999999999996900000000000000000.00000000"},
    {-1e35,                     "-99999999999999996900000000000000000.00000000"},
    // From 1e36 on, exponent form.
    {1e36,                      "1.000E+0036"},
    {-2.5e40,                   "-2.500E+0040"},
    {9.9996e36,                 "1.000E+0037"},    // carry into the exponent
    {1.2345e38,                 "1.234E+0038"},    // stored below the half
    {1.7976931348623157e308,    "1.798E+0308"},
    {std::numeric_limits<double>::infinity(),  "+Inf"},
    {-std::numeric_limits<double>::infinity(), "-Inf"},
    {std::numeric_limits<double>::quiet_NaN(), "Nan"},
    {-std::numeric_limits<double>::quiet_NaN(), "Nan"},
};

TEST(FloatToKml, Table) {
  for (const TCase& c : Cases) {
    EXPECT_EQ(FloatToKml(c.value), c.text) << "value " << c.value;
  }
}

// Qt's application object adopts the user's locale; the text must not change.
TEST(FloatToKml, IgnoresDecimalCommaLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
      chosen = name;
      break;
    }
  }
  if (!chosen) {
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  const std::string negative = FloatToKml(-1234.5);
  const std::string large = FloatToKml(12345678901.123456789);
  const std::string exponent = FloatToKml(2.5e40);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(negative, "-1234.50000000") << chosen;
  EXPECT_EQ(large, "12345678901.12345700") << chosen;
  EXPECT_EQ(exponent, "2.500E+0040") << chosen;
}

}  // namespace
