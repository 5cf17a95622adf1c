/*
 * Tests TRequestReader, which parses one HTTP request from chunks of any size. Feed returns
 * Incomplete until the request line, the headers and any body announced by Content-Length have
 * arrived, Good once the request is complete, and Bad for malformed or refused input. EndOfInput
 * settles the result when the peer closes the connection. Every table case is fed whole and then
 * one byte at a time, so no result may depend on where the input is split. Limits on line length
 * and header count are probed exactly at and one past the boundary.
 */
#include "http/RequestReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using R = TRequestReader::TResult;

R feedAll(TRequestReader& reader, const std::string& bytes) {
  return reader.Feed(bytes.data(), bytes.size());
}

// Feeds one byte at a time: every split point must give the same result.
R feedBytewise(TRequestReader& reader, const std::string& bytes) {
  // Feeding stops at the first final result, because bytes fed after Good are ignored.
  R r = R::Incomplete;
  for (char c : bytes) {
    r = reader.Feed(&c, 1);
    if (r != R::Incomplete) break;
  }
  return r;
}

struct TCase {
  const char* name;
  std::string bytes;
  R result;
  // Method and target are only compared for cases whose result is Good.
  const char* method;  // when Good
  const char* target;
};

// The target is the text between the first and the last blank, so a single blank leaves it empty.
// PUT and DELETE are refused as soon as the request line ends, and a POST without a length stays
// Incomplete until the connection closes.
const TCase Cases[] = {
    {"plain GET", "GET /ma.kml HTTP/1.1\r\nHost: x\r\n\r\n", R::Good, "GET", "/ma.kml"},
    {"LF only", "GET /ma.kml HTTP/1.1\nHost: x\n\n", R::Good, "GET", "/ma.kml"},
    {"method upper-cased, version ignored", "get /ma.kml HTTP/1.0\r\n\r\n", R::Good, "GET", "/ma.kml"},
    {"mixed-case head", "hEaD / HTTP/1.1\r\n\r\n", R::Good, "HEAD", "/"},
    {"target between first and last blank", "GET /a b HTTP/1.1\r\n\r\n", R::Good, "GET", "/a b"},
    {"one blank: empty target", "GET /\r\n\r\n", R::Good, "GET", ""},
    {"no blank", "GET\r\n\r\n", R::Bad, "", ""},
    {"empty request line", "\r\n", R::Bad, "", ""},
    {"PUT refused before headers", "PUT /ma.kml HTTP/1.1\r\n", R::Bad, "", ""},
    {"DELETE refused", "DELETE / HTTP/1.1\r\n", R::Bad, "", ""},
    {"headers not complete", "GET / HTTP/1.1\r\nHost: x\r\n", R::Incomplete, "", ""},
    {"GET with body", "GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", R::Good, "GET", "/"},
    {"body short", "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nabc", R::Incomplete, "", ""},
    {"content-length any case, blanks", "POST / HTTP/1.1\r\ncontent-LENGTH :  2 \r\n\r\nab", R::Good, "POST", "/"},
    {"zero length POST", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", R::Good, "POST", "/"},
    {"POST without length waits for close", "POST / HTTP/1.1\r\n\r\nabc", R::Incomplete, "", ""},
    {"query kept in target", "GET /ma.kml?a=1 HTTP/1.1\r\n\r\n", R::Good, "GET", "/ma.kml?a=1"},
};

TEST(RequestReader, CasesWholeAndBytewise) {
  for (const TCase& c : Cases) {
    TRequestReader whole;
    EXPECT_EQ(feedAll(whole, c.bytes), c.result) << c.name;
    TRequestReader split;
    EXPECT_EQ(feedBytewise(split, c.bytes), c.result) << c.name << " (bytewise)";
    if (c.result == R::Good) {
      EXPECT_EQ(whole.Request().Method, c.method) << c.name;
      EXPECT_EQ(whole.Request().Target, c.target) << c.name;
      EXPECT_EQ(split.Request().Target, c.target) << c.name;
    }
  }
}

TEST(RequestReader, DocumentDerivedFromTarget) {
  TRequestReader reader;
  // Document drops the scheme, the authority and the query, and decodes %2E, giving "/ma.kml".
  ASSERT_EQ(feedAll(reader, "GET http://127.0.0.1:30080/ma%2Ekml?x HTTP/1.1\r\n\r\n"), R::Good);
  EXPECT_EQ(reader.Request().Document, "/ma.kml");
}

TEST(RequestReader, PostWithoutLengthEndsAtPeerClose) {
  TRequestReader reader;
  ASSERT_EQ(feedAll(reader, "POST /x HTTP/1.1\r\nHost: y\r\n\r\nsome body"), R::Incomplete);
  // A POST without a length takes everything up to the close as its body, so closing completes it.
  EXPECT_EQ(reader.EndOfInput(), R::Good);
  EXPECT_EQ(reader.Request().Document, "/x");
}

TEST(RequestReader, CloseBeforeRequestCompleteIsNoRequest) {
  // A close at any earlier point, including before any byte arrives, yields Bad.
  for (const char* partial : {"", "GET / HT", "GET / HTTP/1.1\r\nHost: x\r\n",
                              "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"}) {
    TRequestReader reader;
    feedAll(reader, partial);
    EXPECT_EQ(reader.EndOfInput(), R::Bad) << partial;
  }
}

TEST(RequestReader, HugeBodyCountedOffInPieces) {
  TRequestReader reader;
  // A length of 3000000000 does not fit in 32 bits, so the remaining count must be kept wider.
  ASSERT_EQ(feedAll(reader, "POST / HTTP/1.1\r\nContent-Length: 3000000000\r\n\r\n"), R::Incomplete);
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 2861; ++i) ASSERT_EQ(feedAll(reader, chunk), R::Incomplete);
  // 2861 MiB = 2999975936 bytes; 24064 remain.
  ASSERT_EQ(reader.Feed(chunk.data(), 24063), R::Incomplete);
  // 3000000000 - 2999975936 = 24064 bytes remain, so 24063 bytes still leave one missing, and that
  // final byte completes the body.
  EXPECT_EQ(reader.Feed(chunk.data(), 1), R::Good);
}

TEST(RequestReader, LengthBeyond64BitsStillReads) {
  TRequestReader reader;
  // A length that overflows 64 bits is not rejected; the reader keeps waiting for the body.
  EXPECT_EQ(feedAll(reader, "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\nab"),
            R::Incomplete);
}

TEST(RequestReader, BytesAfterTheRequestAreIgnored) {
  TRequestReader reader;
  ASSERT_EQ(feedAll(reader, "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n"), R::Good);
  // Once Good, further input changes neither the result nor the parsed request, whether it is
  // pipelined in the same chunk or sent later.
  EXPECT_EQ(feedAll(reader, "PUT / HTTP/1.1\r\n\r\n"), R::Good);
  EXPECT_EQ(reader.Request().Target, "/a");
}

TEST(RequestReader, LineLengthLimit) {
  // The limit counts a line without its terminator. "GET /" (5) + max-14 + " HTTP/1.1" (9) = max,
  // and one more 'a' goes over. Likewise "X: " (3) + max-3 = max for a header.
  const std::size_t max = TRequestReader::MaxLineLength;
  struct {
    const char* name;
    std::string bytes;
    R result;
  } cases[] = {
      {"request line at limit", "GET /" + std::string(max - 14, 'a') + " HTTP/1.1\r\n\r\n", R::Good},
      {"request line over limit", "GET /" + std::string(max - 13, 'a') + " HTTP/1.1\r\n\r\n", R::Bad},
      {"header at limit, LF only", "GET / HTTP/1.1\nX: " + std::string(max - 3, 'h') + "\n\n", R::Good},
      {"header over limit", "GET / HTTP/1.1\r\nX: " + std::string(max - 2, 'h') + "\r\n\r\n", R::Bad},
  };
  for (const auto& c : cases) {
    TRequestReader whole;
    EXPECT_EQ(feedAll(whole, c.bytes), c.result) << c.name;
    TRequestReader split;
    EXPECT_EQ(feedBytewise(split, c.bytes), c.result) << c.name << " (bytewise)";
  }
}

TEST(RequestReader, EndlessLineRejectedWithoutWaitingForLineFeed) {
  TRequestReader reader;
  const std::string chunk(4096, 'a');
  R r = R::Incomplete;
  // Sixteen KiB without a line feed must already give Bad, so the reader checks the length while a
  // line is still open.
  for (int i = 0; i < 4 && r == R::Incomplete; ++i) r = feedAll(reader, chunk);
  EXPECT_EQ(r, R::Bad);
}

// The request line does not count toward MaxHeaderLines: exactly that many headers pass, and one
// more fails.
TEST(RequestReader, HeaderCountLimit) {
  auto request = [](int headers) {
    std::string s = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < headers; ++i) s += "X-" + std::to_string(i) + ": v\r\n";
    return s + "\r\n";
  };
  TRequestReader atLimit;
  EXPECT_EQ(feedAll(atLimit, request(TRequestReader::MaxHeaderLines)), R::Good);
  TRequestReader overLimit;
  EXPECT_EQ(feedAll(overLimit, request(TRequestReader::MaxHeaderLines + 1)), R::Bad);
}

}  // namespace
