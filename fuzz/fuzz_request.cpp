// One connection's bytes through the request reader, the document path and
// the request handler, as the server's connection thread drives them.
//
// The same bytes are fed whole and in chunks cut by the bytes themselves: the
// outcome must not depend on how the peer's data is split. A request reaches
// the handler only for GET, HEAD and POST, with the method and target taken
// from the first line as sent. While the reader works, the heap it holds stays
// within a bound set by its line cap, however long the input.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/DocumentPath.h"
#include "http/RequestReader.h"
#include "http/ResponseWriter.h"
#include "kml/RequestHandler.h"

namespace {

using TResult = TRequestReader::TResult;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The current line (with room for its CR LF and the string's growth), the
// target and the document path, and change.
constexpr std::size_t MaxReaderHeap = 6 * TRequestReader::MaxLineLength + 4096;

std::size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }

// Feeds until the reader decides, as the connection loop does; the peer's
// close follows the last byte.
TResult Drive(TRequestReader& reader, std::string_view input, bool chunked) {
  const std::size_t heapBefore = HeapInUse();
  std::size_t pos = 0;
  TResult r = TResult::Incomplete;
  while (pos < input.size() && r == TResult::Incomplete) {
    std::size_t n = input.size() - pos;
    if (chunked) n = std::min<std::size_t>(n, 1 + static_cast<uint8_t>(input[pos]) % 61);
    r = reader.Feed(input.data() + pos, n);
    pos += n;
    const std::size_t heap = HeapInUse();
    Check(heap < heapBefore || heap - heapBefore <= MaxReaderHeap);
  }
  return r == TResult::Incomplete ? reader.EndOfInput() : r;
}

bool IsHandledMethod(const std::string& m) { return m == "GET" || m == "HEAD" || m == "POST"; }

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool HasUpperAscii(const std::string& s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

// The request line as sent: up to the first LF, one CR before it dropped.
std::string_view FirstLine(std::string_view input) {
  std::string_view line = input.substr(0, input.find('\n'));
  if (line.size() < input.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void CheckAccepted(const THttpRequest& request, std::string_view input) {
  Check(IsHandledMethod(request.Method));
  const std::string_view line = FirstLine(input);
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  Check(first != std::string_view::npos);
  Check(UpperAscii(std::string(line.substr(0, first))) == request.Method);
  const std::string_view target =
      last > first ? line.substr(first + 1, last - first - 1) : std::string_view();
  Check(request.Target == target);
  Check(request.Target.size() <= TRequestReader::MaxLineLength);
  Check(request.Document == DocumentPath(request.Target));
  Check(request.Document.size() <= request.Target.size() + 1);  // "http://h" gives "/"
}

void CheckHandler(const THttpRequest& request) {
  TSettings settings;
  bool servedKml = false;
  TRequestHandler handler(
      settings,
      [&](const std::string& path, THttpResponse& response) {
        Check(path.size() >= 4 && !HasUpperAscii(path));
        const std::string_view tail(path.data() + path.size() - 4, 4);
        Check(tail == ".kml" || tail == ".kmz");
        servedKml = true;
        response.ContentText = "kml";
      },
      nullptr, "https://example.invalid/help");
  THttpResponse response;
  handler.HttpServerCommandGet(request, response);
  Check(handler.RequestCount() == 1);
  Check(response.ResponseNo == 200);
  if (!servedKml) Check(response.ContentText.starts_with("<html><body>"));
  const std::string head = ResponseHead(response, "fuzz");
  Check(head.starts_with("HTTP/1.1 200 OK\r\n") && head.ends_with("\r\n\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  TRequestReader whole;
  const TResult r = Drive(whole, input, false);
  TRequestReader pieces;
  Check(Drive(pieces, input, true) == r);
  if (r != TResult::Good) return 0;

  const THttpRequest& request = whole.Request();
  Check(pieces.Request().Method == request.Method);
  Check(pieces.Request().Target == request.Target);
  Check(pieces.Request().Document == request.Document);
  CheckAccepted(request, input);
  CheckHandler(request);
  return 0;
}
