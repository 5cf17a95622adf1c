// Building each KML document from a fixed snapshot.
// Targets: under 20 microseconds per document, under 200 with 99 AI slots.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kml/FloatToKml.h"
#include "kml/KmlDocuments.h"

namespace {

// A fixed aircraft state, so every iteration builds the same document.
TFsData Snapshot() {
  TFsData data;
  data.Longitude = -122.37512345;
  data.Latitude = 37.62587654;
  data.Altitude = 3456.7;
  data.GroundAltitude = 13;
  data.HeadingTrue = 284.3;
  data.GroundSpeed = 143.2;
  data.VerticalSpeed = -650;
  return data;
}

// SlotSize 40 and SlotCount 200: the table holds 99 slots.
TFsData SnapshotWithFullTable() {
  TFsData data = Snapshot();
  // The slot size goes at byte 0 and the slot count at byte 4 of the table, the same places
  // WriteTraffic in DemoFlight uses.
  data.TcasData[0] = 40;
  data.TcasData[4] = 200;
  for (int i = 0; i < 99; ++i) {
    // Slots start 128 bytes into the table, 40 apart; slot 2 starts at 128 + 80 = 208. Latitude,
    // longitude and altitude floats sit at +4, +8 and +12, and the text at +22 is 'N' followed by
    // the number, for example N1000.
    const std::size_t s = 128 + static_cast<std::size_t>(i) * 40;
    const float lat = 37.5f + 0.01f * static_cast<float>(i);
    const float lon = -122.5f + 0.013f * static_cast<float>(i);
    const float alt = 1000.0f + 97.0f * static_cast<float>(i);
    std::memcpy(&data.TcasData[s + 4], &lat, 4);
    std::memcpy(&data.TcasData[s + 8], &lon, 4);
    std::memcpy(&data.TcasData[s + 12], &alt, 4);
    std::string id = std::to_string(1000 + i);
    // Ids 0, 7, 14 and so on also get an ampersand and a non-ASCII byte, so the builder handles
    // those bytes on every run.
    if (i % 7 == 0) id += "&\xE9";
    data.TcasData[s + 22] = 'N';
    std::memcpy(&data.TcasData[s + 23], id.data(), id.size());
  }
  return data;
}

void BuildDocument(benchmark::State& state, TKmlDocument kind, const TFsData& data) {
  TSettings settings;
  // Every document is built with Mode set to 1 and all other settings at their defaults.
  settings.Mode = 1;
  for (auto _ : state) {
    std::string document = BuildKmlDocument(kind, data, settings);
    benchmark::DoNotOptimize(document);
  }
}

void BM_About(benchmark::State& state) {
  BuildDocument(state, TKmlDocument::About, Snapshot());
}
void BM_MarkAircraft(benchmark::State& state) {
  BuildDocument(state, TKmlDocument::MarkAircraft, Snapshot());
}
void BM_FollowAircraft(benchmark::State& state) {
  BuildDocument(state, TKmlDocument::FollowAircraft, Snapshot());
}
void BM_MarkAiTraffic99(benchmark::State& state) {
  BuildDocument(state, TKmlDocument::MarkAiTraffic, SnapshotWithFullTable());
}

void BM_FloatToKml(benchmark::State& state) {
  double value = -122.37512345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToKml(value));
    // The argument moves on each iteration, so no call repeats the previous value.
    value += 0.001;
  }
}

BENCHMARK(BM_About);
BENCHMARK(BM_MarkAircraft);
BENCHMARK(BM_FollowAircraft);
BENCHMARK(BM_MarkAiTraffic99);
BENCHMARK(BM_FloatToKml);

}  // namespace
