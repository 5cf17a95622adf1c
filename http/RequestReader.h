#pragma once
// Parses one HTTP request from bytes as they arrive; no socket.
//
// Request line and header lines end at LF, one CR before it is dropped. The
// method is the part before the first blank (upper-cased, only GET, HEAD and
// POST pass), the target the part between it and the last blank; the version
// is not examined. A "Content-Length" body is counted off as it arrives and
// never stored; a POST without that header ends only at the peer's close.

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/HttpTypes.h"

class TRequestReader {
 public:
  enum class TResult { Good, Bad, Incomplete };

  static constexpr std::size_t MaxLineLength = 8192;  // bytes, CR LF not counted
  static constexpr int MaxHeaderLines = 100;

  // Feeds the next bytes. Bad: close the connection without an answer.
  // Once Good or Bad, further bytes are ignored and the result stays.
  TResult Feed(const char* data, std::size_t size);
  // The peer has closed its side: Good only for a POST body read to the close.
  TResult EndOfInput();

  // Valid once Good; Document is derived from Target.
  const THttpRequest& Request() const { return request_; }

 private:
  enum class TState { RequestLine, Headers, Body, BodyToClose, Done, Failed };

  // Appends to the current line; true when the line is complete.
  bool takeLine(const char* data, std::size_t size, std::size_t& used);
  TResult finishLine();
  TResult onRequestLine();
  TResult onHeaderLine();
  TResult onHeadersEnd();
  TResult fail();
  TResult done();

  TState state_ = TState::RequestLine;
  std::string line_;
  THttpRequest request_;
  int headerLines_ = 0;
  bool hasLength_ = false;
  uint64_t remaining_ = 0;  // body bytes still to come
};
