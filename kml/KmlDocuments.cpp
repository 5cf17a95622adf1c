/*
 * Answers a KML request. ServeKml maps the path to one of four documents, takes a snapshot through
 * GetFsData, and BuildKmlDocument wraps the matching body in the XML and kml frame. The body
 * builders share AppendIconStyle, AppendPoint and AppendElement, and every computed number passes
 * through FloatToKml. Altitudes and ranges stay in feet until they are written, when FeetToMeters
 * converts them. Every line ends in CR LF.
 */
#include "kml/KmlDocuments.h"

#include <string_view>

#include "flightdata/uTools.h"
#include "kml/AiTraffic.h"
#include "kml/FloatToKml.h"
#include "kml/FollowView.h"
#include "settings/uGlobal.h"

namespace {

constexpr std::string_view Eol = "\r\n";

constexpr std::string_view FrameStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n";
constexpr std::string_view FrameEnd = "</kml>\r\n";

// A fixed body that uses no snapshot values; its numbers are literal text and do not pass through
// FloatToKml.
constexpr std::string_view AboutBody =
    "  <Placemark>\r\n"
    "  <name>Skyvista: About ...</name>\r\n"
    "  <description>\r\n"
    "  <![CDATA[ <b>Skyvista</b><br>Shows your simulator flight in Google Earth.<br>"
    "<a href=\"https://www.skyvista.org/\">https://www.skyvista.org/</a>]]>\r\n"
    "  </description>\r\n"
    "  <LookAt>\r\n"
    "  <longitude>9.554093346891673</longitude>\r\n"
    "  <latitude>48.37509355068278</latitude>\r\n"
    "  <range>3552.259766599363</range>\r\n"
    "  <tilt>0.3928208291835453</tilt>\r\n"
    "  <heading>-0.06458800517988528</heading>\r\n"
    "  </LookAt>\r\n"
    "  <styleUrl>root://styleMaps#default+nicon=0x307+hicon=0x317</styleUrl>\r\n"
    "  <Point>\r\n"
    "  <coordinates>9.554093346891673,48.37509355068278,0</coordinates>\r\n"
    "  </Point>\r\n"
    "  </Placemark>\r\n";

// The style block of an icon placemark, from <visibility> to </Style>, for
// its label line and the optional icon scale line.
void AppendIconStyle(std::string& out, std::string_view labelLine, std::string_view scaleLine) {
  out += "    <visibility>1</visibility>\r\n"
         "    <styleUrl>root://styles#default+icon=0x307</styleUrl>\r\n"
         "    <Style>\r\n";
  out += labelLine;
  out += Eol;
  out += "      <IconStyle>\r\n"
         "        <Icon>\r\n"
         "          <href>root://icons/palette-2.png</href>\r\n"
         "          <w>32</w>\r\n"
         "          <h>32</h>\r\n"
         "        </Icon>\r\n";
  // An empty scaleLine leaves the icon at its default scale; the current-position mark passes one.
  if (!scaleLine.empty()) {
    out += scaleLine;
    out += Eol;
  }
  out += "      </IconStyle>\r\n"
         "    </Style>\r\n";
}

// <Point> to </Point>; the altitude is in feet and written in metres.
void AppendPoint(std::string& out, std::string_view extrude, double longitude, double latitude,
                 double altitudeFeet) {
  out += "    <Point>\r\n      <extrude>";
  out += extrude;
  // Coordinates are written in KML order, longitude then latitude then altitude, separated by
  // commas without blanks.
  out += "</extrude> <altitudeMode>absolute</altitudeMode>\r\n      <coordinates>";
  out += FloatToKml(longitude);
  out += ',';
  out += FloatToKml(latitude);
  out += ',';
  out += FloatToKml(FeetToMeters(altitudeFeet));
  out += "</coordinates>\r\n    </Point>\r\n";
}

void AppendElement(std::string& out, std::string_view indentedOpen, std::string_view close,
                   double value) {
  out += indentedOpen;
  out += FloatToKml(value);
  out += close;
  out += Eol;
}

void AppendFollowAircraft(std::string& out, const TFsData& snapshot, const TSettings& settings) {
  const TFollowView view = ComputeFollowView(snapshot, settings);
  out += "  <Placemark>\r\n"
         "    <name>Follow Aircraft</name>\r\n"
         "    <description>Follow aircraft position (Skyvista)</description>\r\n"
         "    <LookAt>\r\n";
  AppendElement(out, "      <longitude>", "</longitude>", view.Longitude);
  AppendElement(out, "      <latitude>", "</latitude>", view.Latitude);
  AppendElement(out, "      <tilt>", "</tilt>", view.Tilt);
  // ComputeFollowView keeps the range in feet, so it is converted here; tilt and heading are
  // degrees and are written unchanged.
  AppendElement(out, "      <range>", "</range>", FeetToMeters(view.Range));
  AppendElement(out, "      <heading>", "</heading>", view.Heading);
  out += "    </LookAt>\r\n"
         "    <visibility>1</visibility>\r\n"
         "  </Placemark>\r\n";
}

void AppendMarkAircraft(std::string& out, const TFsData& snapshot) {
  const TOneMinuteEstimate estimate = EstimateOneMinute(snapshot);
  out += "  <Folder>\r\n"
         "  <Placemark>\r\n"
         "    <name>Aircraft</name>\r\n"
         "    <description>Marks current aircraft position (Skyvista)</description>\r\n";
  AppendIconStyle(out, "<labelColor>ff00ffff</labelColor>", "");
  // Extrude 1 draws a line from the mark down to the ground; the estimate placemark below does the
  // same.
  AppendPoint(out, "1", snapshot.Longitude, snapshot.Latitude, snapshot.Altitude);
  out += "  </Placemark>\r\n"
         "  <Placemark>\r\n"
         "    <name>Aircraft (+1 min.)</name>\r\n"
         "    <description>Marks estimated aircraft position in 1 minute (Skyvista)"
         "</description>\r\n";
  AppendIconStyle(out, "<labelScale>0.75</labelScale><labelColor>ff00ffff</labelColor>",
                  "        <scale>0.6</scale>");
  AppendPoint(out, "1", estimate.Longitude, estimate.Latitude, estimate.Altitude);
  out += "  </Placemark>\r\n"
         "  </Folder>\r\n";
}

void AppendMarkAiTraffic(std::string& out, const TFsData& snapshot) {
  out += "  <Folder>\r\n";
  // Placemarks follow slot order; a SlotCount of 0 leaves an empty folder, which is still
  // well-formed.
  for (const TAiPlacemark& entry : ReadAiTraffic(snapshot.TcasData)) {
    out += "  <Placemark>\r\n    <name>";
    // The name is written through the escaper because it holds raw identifier bytes.
    AppendAiNameToKml(out, entry.Name);
    out += "</name>\r\n"
           "    <description>Marks AI traffic (Skyvista)</description>\r\n";
    AppendIconStyle(out, "<labelScale>0.67</labelScale><labelColor>ff33ffff</labelColor>",
                    "        <scale>0.67</scale>");
    // AI marks use extrude 0, so they get no line to the ground.
    AppendPoint(out, "0", entry.Longitude, entry.Latitude, entry.Altitude);
    out += "  </Placemark>\r\n";
  }
  out += "  </Folder>\r\n";
}

}  // namespace

TKmlDocument KmlDocumentFor(const std::string& path) {
  // Each document has a short path and a long path; matching is exact and case-sensitive.
  if (path == "/ma.kml" || path == "/mark-aircraft.kml") return TKmlDocument::MarkAircraft;
  if (path == "/fa.kml" || path == "/follow-aircraft.kml") return TKmlDocument::FollowAircraft;
  if (path == "/mai.kml" || path == "/mark-ai-traffic.kml") return TKmlDocument::MarkAiTraffic;
  // Every other path, including "/" and unknown names, gets the About document.
  return TKmlDocument::About;
}

std::string BuildKmlDocument(TKmlDocument kind, const TFsData& snapshot,
                             const TSettings& settings) {
  std::string out;
  // The reserve is only a capacity hint; the AI folder grows with the slot count.
  out.reserve(kind == TKmlDocument::MarkAiTraffic ? 65536 : 2048);
  out += FrameStart;
  switch (kind) {
    case TKmlDocument::FollowAircraft:
      AppendFollowAircraft(out, snapshot, settings);
      break;
    case TKmlDocument::MarkAircraft:
      AppendMarkAircraft(out, snapshot);
      break;
    case TKmlDocument::MarkAiTraffic:
      AppendMarkAiTraffic(out, snapshot);
      break;
    case TKmlDocument::About:
      out += AboutBody;
      break;
  }
  out += FrameEnd;
  return out;
}

void ServeKml(TGlobal& global, const TSettings& settings, const std::string& path,
              THttpResponse& response) {
  const TKmlDocument kind = KmlDocumentFor(path);
  TFsData snapshot{};  // stays zero where GetFsData writes nothing
  global.GetFsData(snapshot);
  // The status, text and content type are set on every call, replacing whatever the response held.
  response.ContentText = BuildKmlDocument(kind, snapshot, settings);
  response.ResponseNo = 200;
  response.ResponseText = "OK";
  response.ContentType = KmlContentType;
}
