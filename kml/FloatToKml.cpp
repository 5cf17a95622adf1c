#include "kml/FloatToKml.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr double FixedLimit = 1e10;     // from here on significant digits are capped
constexpr double ExponentLimit = 1e36;  // from here on exponent form
constexpr int SignificantDigits = 18;
constexpr int Decimals = 8;
constexpr int ExponentDigits = 4;

// Adds one unit in the last place of a run of decimal digits (the '.' is
// skipped); returns true when the carry runs out of the front.
bool IncrementDigits(std::string& digits) {
  for (auto i = digits.size(); i-- > 0;) {
    char& c = digits[i];
    if (c == '.') continue;
    if (c != '9') {
      ++c;
      return false;
    }
    c = '0';
  }
  return true;
}

// Appending instead of inserting at the front keeps GCC 12's -Wrestrict quiet.
std::string WithLeadingOne(const std::string& digits) {
  std::string text = "1";
  text += digits;
  return text;
}

// std::to_chars rounds exact ties to even; we need them away from zero. For a
// dyadic value below 1e10 the eighth decimal is a tie exactly when
// value * 512 is an odd integer, and then nine decimals are exact.
std::string FixedBelowLimit(double magnitude) {
  char buffer[64];
  const double scaled = magnitude * 512;
  const bool tie = scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0;
  if (!tie) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                             std::chars_format::fixed, Decimals).ptr;
    return std::string(buffer, end);
  }
  auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                           std::chars_format::fixed, Decimals + 1).ptr;
  std::string text(buffer, end - 1);  // drop the '5'
  return IncrementDigits(text) ? WithLeadingOne(text) : text;
}

// Magnitudes in [1e10, 1e36): at least 2^33, so no more than 19 fractional
// binary digits, and twenty decimals give the exact expansion.
std::string FixedAboveLimit(double magnitude) {
  char buffer[96];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                           std::chars_format::fixed, 20).ptr;
  const std::string exact(buffer, end);
  const auto point = exact.find('.');
  // Position of the first significant digit not kept; no leading zeros here.
  const std::size_t cut = SignificantDigits < point ? SignificantDigits : SignificantDigits + 1;
  std::string kept = exact.substr(0, cut);
  if (exact[cut] >= '5' && IncrementDigits(kept)) kept = WithLeadingOne(kept);
  std::string text = kept + exact.substr(cut, point + 1 + Decimals - cut);
  for (auto i = kept.size(); i < text.size(); ++i) {
    if (text[i] != '.') text[i] = '0';
  }
  return text;
}

// Magnitudes of 1e36 or more are integers, so zero decimals are exact.
std::string Exponent(double magnitude) {
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                           std::chars_format::fixed, 0).ptr;
  const std::string_view exact(buffer, static_cast<std::size_t>(end - buffer));
  int exponent = static_cast<int>(exact.size()) - 1;
  std::string mantissa(exact.substr(0, 4));
  if (exact[4] >= '5' && IncrementDigits(mantissa)) {
    mantissa = "1000";
    ++exponent;
  }
  std::string exponentText = std::to_string(exponent);
  exponentText.insert(0, ExponentDigits - exponentText.size(), '0');
  return mantissa.substr(0, 1) + "." + mantissa.substr(1) + "E+" + exponentText;
}

}  // namespace

std::string FloatToKml(double value) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "+Inf";
  const double magnitude = std::fabs(value);
  std::string text = std::signbit(value) ? "-" : "";
  text += magnitude < FixedLimit      ? FixedBelowLimit(magnitude)
          : magnitude < ExponentLimit ? FixedAboveLimit(magnitude)
                                      : Exponent(magnitude);
  return text;
}
