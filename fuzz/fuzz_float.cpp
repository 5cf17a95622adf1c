// Arbitrary doubles through FloatToKml. Each 8 input bytes give three values:
// the bit pattern itself, and the same bytes as an integer divided by 1e9 and
// by 512 (near and exact ties at the eighth decimal).
//
// The text must match the format of its class, fixed ("-?digits.8digits"),
// exponent ("-?d.dddE+dddd"), "Nan", "+Inf", "-Inf", and equal the value
// rounded half away from zero as worked out here from the value's exact
// decimal expansion. A fixed text read back must lie within half a unit of the
// eighth decimal of the value (of the 18th significant digit from 1e10 on).

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kml/FloatToKml.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return !s.empty();
}

// -?(0|[1-9][0-9]*)\.[0-9]{8}
bool FixedForm(std::string_view t) {
  if (t.starts_with('-')) t.remove_prefix(1);
  const auto point = t.find('.');
  if (point == std::string_view::npos) return false;
  const std::string_view whole = t.substr(0, point), fraction = t.substr(point + 1);
  return AllDigits(whole) && (whole.size() == 1 || whole[0] != '0') && fraction.size() == 8 &&
         AllDigits(fraction);
}

// -?[1-9]\.[0-9]{3}E\+[0-9]{4}
bool ExponentForm(std::string_view t) {
  if (t.starts_with('-')) t.remove_prefix(1);
  return t.size() == 11 && IsDigit(t[0]) && t[0] != '0' && t[1] == '.' && AllDigits(t.substr(2, 3)) &&
         t.substr(5, 2) == "E+" && AllDigits(t.substr(7, 4));
}

// Adds one to a run of digits; true when the carry runs out of the front.
bool Increment(std::string& digits) {
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Keeps the first `keep` digits of `digits`, rounded half away from zero on
// the digit after them (`next`), the rest as zeros.
std::string RoundDigits(std::string digits, std::size_t keep, char next) {
  for (std::size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
  std::string head = digits.substr(0, keep);
  if (next >= '5' && Increment(head)) head.insert(0, "1");
  return head + digits.substr(keep);
}

// The exact decimal expansion of a finite magnitude: every double has at most
// 1074 fractional binary digits, hence as many decimal ones.
std::string Exact(double magnitude) {
  static char buffer[2048];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 1100).ptr;
  return std::string(buffer, end);
}

std::string ExpectedFixed(double magnitude) {
  const std::string exact = Exact(magnitude);
  const auto point = exact.find('.');
  // Digits of magnitude * 1e8, truncated, and the digit after them.
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, 8);
  char next = exact[point + 9];
  std::size_t keep = digits.size();
  if (magnitude >= 1e10) {  // no leading zero here: the integer part is the first digit
    keep = 18;
    next = digits[18];
  }
  digits = RoundDigits(digits, keep, next);
  const auto lead = digits.find_first_not_of('0');
  digits.erase(0, std::min(lead, digits.size() - 9));  // at least one integer digit
  return digits.substr(0, digits.size() - 8) + "." + digits.substr(digits.size() - 8);
}

// Integer digits of a magnitude of 1 or more, minus one.
int DecimalExponent(double magnitude) {
  const std::string exact = Exact(magnitude);
  return static_cast<int>(exact.find('.')) - 1;
}

std::string ExpectedExponent(double magnitude) {
  const std::string exact = Exact(magnitude);
  int exponent = DecimalExponent(magnitude);
  std::string mantissa = exact.substr(0, 4);
  if (exact[4] >= '5' && Increment(mantissa)) {
    mantissa = "1000";
    ++exponent;
  }
  std::string e = std::to_string(exponent);
  e.insert(0, 4 - e.size(), '0');
  return mantissa.substr(0, 1) + "." + mantissa.substr(1) + "E+" + e;
}

// Half a unit of the last kept digit, plus what reading the text back into a
// double may lose.
void CheckReadBack(double value, const std::string& text) {
  double back = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  Check(r.ec == std::errc() && r.ptr == text.data() + text.size());
  const double magnitude = std::fabs(value);
  double half = 0.5e-8;
  if (magnitude >= 1e10) half = 0.5 * std::pow(10.0, DecimalExponent(magnitude) - 17);
  const double slack = 2 * (std::nextafter(magnitude, INFINITY) - magnitude);
  Check(std::fabs(back - value) <= half * (1 + 1e-12) + slack);
}

void CheckOne(double value) {
  const std::string text = FloatToKml(value);
  if (std::isnan(value)) return Check(text == "Nan");
  if (std::isinf(value)) return Check(text == (value < 0 ? "-Inf" : "+Inf"));
  Check(std::signbit(value) == text.starts_with('-'));
  const double magnitude = std::fabs(value);
  const std::string body = text.substr(std::signbit(value) ? 1 : 0);
  if (magnitude >= 1e36) {
    Check(ExponentForm(text));
    Check(body == ExpectedExponent(magnitude));
    return;
  }
  Check(FixedForm(text));
  Check(body == ExpectedFixed(magnitude));
  CheckReadBack(value, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    double value;
    int64_t whole;
    std::memcpy(&value, data + at, 8);
    std::memcpy(&whole, data + at, 8);
    CheckOne(value);
    CheckOne(static_cast<double>(whole) / 1e9);
    CheckOne(static_cast<double>(whole % (int64_t{1} << 53)) / 512);
  }
  return 0;
}
