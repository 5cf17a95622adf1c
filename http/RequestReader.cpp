/*
 * Drives the TRequestReader state machine. Feed walks each buffer and collects request and header
 * lines through takeLine; finishLine hands each complete line to onRequestLine or onHeaderLine
 * depending on the state. After the headers, onHeadersEnd chooses between a counted body, a body
 * read to the close, or finishing at once. fail and done are the only ways into the two final
 * states, and done is the only place Document is set. All progress lives in the member fields
 * between calls, so a buffer may end anywhere, even between a CR and its LF.
 */
#include "http/RequestReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "http/DocumentPath.h"

namespace {

// Upper-cases ASCII only and never consults the C locale; bytes outside a-z pass unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  // b must be zero-ended; a length mismatch rejects before any byte is compared.
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string trimBlanks(const std::string& s) {
  // Strips only spaces and tabs; an empty or all-blank value gives an empty string, which
  // parseLength rejects.
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Decimal digits only; larger than 64 bits saturates (the body is never held).
bool parseLength(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    // A sign, a blank or any other non-digit makes onHeaderLine ignore the header instead of
    // failing the request.
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests whether v * 10 + digit would exceed the maximum before computing it; once v is
    // saturated, every later digit trips this test again, so v stays at the maximum.
    if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      v = std::numeric_limits<uint64_t>::max();
    else
      v = v * 10 + digit;
  }
  value = v;
  return true;
}

}  // namespace

TRequestReader::TResult TRequestReader::Feed(const char* data, std::size_t size) {
  std::size_t pos = 0;
  // Each pass either consumes at least one byte or returns, so the loop ends when the buffer is
  // used up.
  while (pos < size) {
    switch (state_) {
      case TState::Done: return TResult::Good;
      case TState::Failed: return TResult::Bad;
      // Bytes of a body without a length are neither counted nor stored; only EndOfInput can
      // finish this state.
      case TState::BodyToClose: return TResult::Incomplete;
      case TState::Body: {
        // With remaining_ 10 and 4 bytes left, take is 4 and remaining_ becomes 6. Bytes after the
        // body's last byte in the same buffer are never looked at.
        const uint64_t take = std::min<uint64_t>(remaining_, size - pos);
        remaining_ -= take;
        pos += static_cast<std::size_t>(take);
        if (remaining_ == 0) return done();
        break;
      }
      case TState::RequestLine:
      case TState::Headers: {
        std::size_t used = 0;
        const bool complete = takeLine(data + pos, size - pos, used);
        pos += used;
        // Checked before completeness, so an overlong line fails as soon as its bytes pass the
        // cap, without waiting for its LF.
        if (line_.size() > MaxLineLength + 1) return fail();  // +1: a CR may still come off
        if (!complete) break;
        const TResult r = finishLine();
        if (r != TResult::Incomplete) return r;
        break;
      }
    }
  }
  // Reached when the buffer ends mid-line or mid-body, or when a state change fell exactly on the
  // buffer's end.
  if (state_ == TState::Done) return TResult::Good;
  if (state_ == TState::Failed) return TResult::Bad;
  return TResult::Incomplete;
}

TRequestReader::TResult TRequestReader::EndOfInput() {
  // A close during the request line, the headers or a counted body fails the request.
  if (state_ == TState::BodyToClose) return done();
  if (state_ == TState::Done) return TResult::Good;
  return fail();
}

bool TRequestReader::takeLine(const char* data, std::size_t size, std::size_t& used) {
  const void* lf = std::memchr(data, '\n', size);
  const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
  // Never copy more than one byte past the limit: that is enough to reject.
  const std::size_t room = MaxLineLength + 2 - std::min(line_.size(), MaxLineLength + 2);
  // room stops line_ at MaxLineLength + 2, one byte past what Feed allows, so Feed's check sees
  // the overflow. With line_ at 8190 and 10 bytes before the LF, room is 4, line_ reaches 8194 and
  // Feed fails.
  line_.append(data, std::min(end, room));
  // used includes the LF, so the next call starts after it.
  used = lf ? end + 1 : size;
  return lf != nullptr && end <= room;
}

TRequestReader::TResult TRequestReader::finishLine() {
  // Only one trailing CR is removed, so a line holding just CR is empty and ends the headers.
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  // The cap applies after the CR is gone, so exactly MaxLineLength content bytes still pass.
  if (line_.size() > MaxLineLength) return fail();
  const TResult r = state_ == TState::RequestLine ? onRequestLine() : onHeaderLine();
  line_.clear();
  return r;
}

TRequestReader::TResult TRequestReader::onRequestLine() {
  const auto first = line_.find(' ');
  if (first == std::string::npos) return fail();
  const auto last = line_.rfind(' ');
  std::string method = line_.substr(0, first);
  for (char& c : method) c = upper(c);
  if (method != "GET" && method != "HEAD" && method != "POST") return fail();
  request_.Method = std::move(method);
  // "GET / HTTP/1.1" gives first 3, last 5 and Target "/". With a single blank, first equals last
  // and Target is empty.
  request_.Target = last > first ? line_.substr(first + 1, last - first - 1) : std::string();
  state_ = TState::Headers;
  return TResult::Incomplete;
}

TRequestReader::TResult TRequestReader::onHeaderLine() {
  if (line_.empty()) return onHeadersEnd();
  // The empty closing line is not counted; the 101st non-empty header line fails.
  if (++headerLines_ > MaxHeaderLines) return fail();
  const auto colon = line_.find(':');
  // A line without a colon is skipped, not rejected.
  if (colon == std::string::npos) return TResult::Incomplete;
  if (equalsNoCase(trimBlanks(line_.substr(0, colon)), "Content-Length")) {
    uint64_t length = 0;
    // A later valid Content-Length replaces an earlier one; an invalid one leaves the earlier
    // value in place.
    if (parseLength(trimBlanks(line_.substr(colon + 1)), length)) {
      hasLength_ = true;
      remaining_ = length;
    }
  }
  return TResult::Incomplete;
}

TRequestReader::TResult TRequestReader::onHeadersEnd() {
  if (hasLength_) {
    // "Content-Length: 0" finishes the request at once.
    if (remaining_ == 0) return done();
    state_ = TState::Body;
    return TResult::Incomplete;
  }
  // GET and HEAD without a length have no body; only POST reads on to the close.
  if (request_.Method == "POST") {
    state_ = TState::BodyToClose;
    return TResult::Incomplete;
  }
  return done();
}

TRequestReader::TResult TRequestReader::fail() {
  state_ = TState::Failed;
  line_.clear();
  return TResult::Bad;
}

TRequestReader::TResult TRequestReader::done() {
  state_ = TState::Done;
  line_.clear();
  // Document is derived only here, so Request() holds it only after Good.
  request_.Document = DocumentPath(request_.Target);
  return TResult::Good;
}
