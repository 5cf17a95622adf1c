#pragma once
// The four KML documents and their routing.

#include <string>

#include "flightdata/FsData.h"
#include "http/HttpTypes.h"
#include "settings/Settings.h"

class TGlobal;

enum class TKmlDocument { About, MarkAircraft, FollowAircraft, MarkAiTraffic };

// Routing on the whole lower-cased path; anything unknown is About.
TKmlDocument KmlDocumentFor(const std::string& path);

// The complete document text (CR LF lines) for one snapshot and settings.
std::string BuildKmlDocument(TKmlDocument kind, const TFsData& snapshot,
                             const TSettings& settings);

// Takes one snapshot from `global` and answers with the document for `path`.
// Runs under RequestLock.
void ServeKml(TGlobal& global, const TSettings& settings, const std::string& path,
              THttpResponse& response);

constexpr const char* KmlContentType = "application/vnd.google-earth.kml+xml";
