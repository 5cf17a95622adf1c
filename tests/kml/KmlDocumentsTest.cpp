/*
 * Checks BuildKmlDocument against stored expected files for one fixed snapshot, and
 * KmlDocumentFor's mapping of request paths to document kinds. With random snapshots, tables and
 * settings, it also checks that every document parses as XML and uses CRLF line ends. Parse runs
 * expat over a whole document and counts Placemark elements, so the traffic document can be held
 * to one placemark per entry that ReadAiTraffic lists for the same table. TRandomInput draws from
 * a seeded engine, so a failing round repeats on every run.
 */
#include "kml/KmlDocuments.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "kml/AiTraffic.h"

namespace {

// EXPECT_TRUE records a missing file but goes on, so the comparison then also fails, against an
// empty string, with the file named.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(SKYVISTA_KML_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the float in host byte order into the traffic table at the given byte.
void PutFloat(TFsData& data, std::size_t at, float v) {
  std::memcpy(&data.TcasData[at], &v, 4);  // the test host is little-endian
}

// The one snapshot behind every expected document.
TFsData FixedSnapshot() {
  TFsData data;
  data.Longitude = -122.375;
  data.Latitude = 37.625;
  data.Altitude = 3000;
  data.GroundAltitude = 1000;
  data.HeadingTrue = 0;
  data.GroundSpeed = 120;
  data.VerticalSpeed = 500;
  // Three 40-byte slots from byte 128. The second has no identifier, and the third's bytes hold
  // markup characters and a high byte, so the expected files show the default name and the escaped
  // form.
  auto& t = data.TcasData;
  t[0] = 40;  // SlotSize
  t[4] = 3;   // SlotCount
  PutFloat(data, 128 + 4, 47.123456f);
  PutFloat(data, 128 + 8, 8.5f);
  PutFloat(data, 128 + 12, 10000);
  std::memcpy(&t[128 + 22], "DLH4AB", 6);
  PutFloat(data, 168 + 4, -33.9375f);
  PutFloat(data, 168 + 8, 151.1875f);
  PutFloat(data, 168 + 12, 250);
  PutFloat(data, 208 + 4, 0);
  PutFloat(data, 208 + 8, -0.5f);
  PutFloat(data, 208 + 12, -100);
  std::memcpy(&t[208 + 22], "K&L<\xE9>", 6);
  return data;
}

struct TGoldenCase {
  TKmlDocument kind;
  const char* file;
};

TEST(BuildKmlDocument, MatchesExpectedFiles) {
  const TGoldenCase cases[] = {
      {TKmlDocument::FollowAircraft, "follow-aircraft.kml"},
      {TKmlDocument::MarkAircraft, "mark-aircraft.kml"},
      {TKmlDocument::MarkAiTraffic, "mark-ai-traffic.kml"},
      {TKmlDocument::About, "about.kml"},
  };
  const TFsData data = FixedSnapshot();
  const TSettings settings;  // Mode 0, Alt 0, AltAct 200, Tilt 60, MinAlt 1000
  for (const TGoldenCase& c : cases) {
    EXPECT_EQ(BuildKmlDocument(c.kind, data, settings), Golden(c.file)) << c.file;
  }
}

// A zero count leaves the folder without placemarks; the text also pins the fixed header and the
// CRLF line ends.
TEST(BuildKmlDocument, EmptyTrafficTableGivesEmptyFolder) {
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
      "  <Folder>\r\n"
      "  </Folder>\r\n"
      "</kml>\r\n";
  EXPECT_EQ(BuildKmlDocument(TKmlDocument::MarkAiTraffic, TFsData{}, TSettings{}), expected);
}

// Only the listed lowercase paths match, and only exactly. Any other path gives About, including
// one in a different case, under a directory, with a trailing slash or without the leading slash.
TEST(KmlDocumentFor, Routing) {
  const std::pair<const char*, TKmlDocument> cases[] = {
      {"/ma.kml", TKmlDocument::MarkAircraft},
      {"/mark-aircraft.kml", TKmlDocument::MarkAircraft},
      {"/fa.kml", TKmlDocument::FollowAircraft},
      {"/follow-aircraft.kml", TKmlDocument::FollowAircraft},
      {"/mai.kml", TKmlDocument::MarkAiTraffic},
      {"/mark-ai-traffic.kml", TKmlDocument::MarkAiTraffic},
      {"/ma.kmz", TKmlDocument::About},
      {"/about.kml", TKmlDocument::About},
      {"/x.kml", TKmlDocument::About},
      {"/kml/ma.kml", TKmlDocument::About},
      {"/MA.KML", TKmlDocument::About},  // the handler lower-cases first
      {"/ma.kml/", TKmlDocument::About},
      {"ma.kml", TKmlDocument::About},
  };
  for (const auto& [path, kind] : cases) {
    EXPECT_EQ(KmlDocumentFor(path), kind) << path;
  }
}

// Counts elements while expat checks well-formedness.
struct TParseResult {
  bool wellFormed = false;
  std::string error;
  int placemarks = 0;
};

TParseResult Parse(const std::string& document) {
  TParseResult result;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &result);
  // A capture-free lambda converts to the plain function pointer expat takes; the result reaches
  // it through the user data set above.
  XML_SetStartElementHandler(parser, [](void* user, const XML_Char* name, const XML_Char**) {
    if (std::strcmp(name, "Placemark") == 0) ++static_cast<TParseResult*>(user)->placemarks;
  });
  // XML_TRUE marks this single call as the whole input, so an unclosed element is reported here as
  // an error.
  result.wellFormed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                XML_TRUE) == XML_STATUS_OK;
  // The error text is read before the parser is freed.
  if (!result.wellFormed) result.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return result;
}

// Rejects any bare LF or bare CR, so "a\r\nb\n" fails at its last byte, and requires the document
// to end with the closing tag and CRLF.
bool EveryLineEndsWithCrLf(const std::string& document) {
  for (std::size_t i = 0; i < document.size(); ++i) {
    if (document[i] == '\n' && (i == 0 || document[i - 1] != '\r')) return false;
    if (document[i] == '\r' && (i + 1 == document.size() || document[i + 1] != '\n')) return false;
  }
  return document.ends_with("</kml>\r\n");
}

class TRandomInput {
 public:
  explicit TRandomInput(uint32_t seed) : engine_(seed) {}

  // One of four kinds, equally likely: an edge value, a value between −400 and 400, a value up to
  // ±1e40, or a random bit pattern that can be any double, NaN and subnormals included.
  double Number() {
    static const double special[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::denorm_min(), 1e36, -1e10};
    switch (Below(4)) {
      case 0: return special[Below(std::size(special))];
      case 1: return std::uniform_real_distribution<double>(-400, 400)(engine_);
      case 2: return std::uniform_real_distribution<double>(-1e40, 1e40)(engine_);
      default: {
        uint64_t bits = engine_();
        // Each draw gives 32 bits, so two draws fill the 64.
        bits = bits << 32 | engine_();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
      }
    }
  }

  int32_t Setting() {
    static const int32_t special[] = {0, 1, 2, -1, 89, 90, 1000,
                                      std::numeric_limits<int32_t>::max(),
                                      std::numeric_limits<int32_t>::min()};
    // Half the time an edge value such as 0, 90 or an int32 limit, otherwise any 32-bit value.
    return Below(2) ? special[Below(std::size(special))] : static_cast<int32_t>(engine_());
  }

  // Random bytes; the header often gets small sizes and counts so slots are walked.
  void Table(std::array<uint8_t, 4096>& table) {
    for (auto& b : table) b = static_cast<uint8_t>(engine_());
    // Two times in three the header gets a slot size below 64 and a count below 256, with their
    // high bytes cleared, so slots are actually walked.
    if (Below(3) != 0) {
      table[0] = static_cast<uint8_t>(Below(64));
      table[1] = 0;
      table[4] = static_cast<uint8_t>(Below(256));
      table[5] = 0;
    }
  }

  // n must not be zero.
  std::size_t Below(std::size_t n) { return engine_() % n; }

 private:
  std::mt19937 engine_;
};

// Any table and any snapshot, NaN and infinities included, give well-formed
// documents with one placemark per listed slot.
TEST(BuildKmlDocument, RandomInputAlwaysWellFormed) {
  // Fixed seed: the same 400 rounds run every time.
  TRandomInput random(20240607);
  const TKmlDocument kinds[] = {TKmlDocument::About, TKmlDocument::MarkAircraft,
                                TKmlDocument::FollowAircraft, TKmlDocument::MarkAiTraffic};
  for (int round = 0; round < 400; ++round) {
    TFsData data;
    data.Longitude = random.Number();
    data.Latitude = random.Number();
    data.Altitude = random.Number();
    data.GroundAltitude = random.Number();
    data.HeadingTrue = random.Number();
    data.GroundSpeed = random.Number();
    data.VerticalSpeed = random.Number();
    random.Table(data.TcasData);
    TSettings settings;
    settings.Mode = random.Setting();
    settings.Alt = random.Setting();
    settings.AltAct = random.Setting();
    settings.AltAsl = random.Setting();
    settings.AltAgl = random.Setting();
    settings.MinAlt = random.Setting();
    settings.Tilt = random.Setting();
    for (TKmlDocument kind : kinds) {
      const std::string document = BuildKmlDocument(kind, data, settings);
      const TParseResult parsed = Parse(document);
      // ASSERT stops at the first bad document and prints it whole.
      ASSERT_TRUE(parsed.wellFormed) << "round " << round << ": " << parsed.error << "\n"
                                     << document;
      ASSERT_TRUE(EveryLineEndsWithCrLf(document)) << "round " << round;
      if (kind == TKmlDocument::MarkAiTraffic) {
        EXPECT_EQ(parsed.placemarks, static_cast<int>(ReadAiTraffic(data.TcasData).size()));
      }
    }
  }
}

}  // namespace
