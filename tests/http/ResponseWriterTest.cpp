/*
 * Checks ResponseBytes, which turns a THttpResponse into the bytes sent on the wire. The output is
 * the status line, then Connection, Content-Type, Content-Length and Server in that order, then a
 * blank line and the body. A fresh response defaults to 200 OK with text/html.
 */
#include "http/ResponseWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(ResponseWriter, HeaderOrderAndBody) {
  THttpResponse response;
  response.ContentText = "<html></html>";
  EXPECT_EQ(ResponseBytes(response, "Srv/1"),
            "HTTP/1.1 200 OK\r\n"
            "Connection: close\r\n"
            "Content-Type: text/html\r\n"
            "Content-Length: 13\r\n"
            "Server: Srv/1\r\n"
            "\r\n"
            "<html></html>");
}

// Content-Length is the body's byte count: two UTF-8 bytes, an embedded NUL and 'x' give 4.
// Building the string with an explicit size keeps the NUL in the body.
TEST(ResponseWriter, LengthCountsBytesNotCharacters) {
  THttpResponse response;
  response.ContentType = "application/vnd.google-earth.kml+xml";
  response.ContentText = std::string("\xc3\xa9\0x", 4);
  const std::string wire = ResponseBytes(response, "S");
  EXPECT_NE(wire.find("\r\nContent-Type: application/vnd.google-earth.kml+xml\r\n"), std::string::npos);
  EXPECT_NE(wire.find("\r\nContent-Length: 4\r\n"), std::string::npos);
  EXPECT_EQ(wire.substr(wire.size() - 4), response.ContentText);
}

TEST(ResponseWriter, EmptyBody) {
  THttpResponse response;
  EXPECT_EQ(ResponseBytes(response, "S"),
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n"
            "Content-Length: 0\r\nServer: S\r\n\r\n");
}

// SetInternalError replaces the status and the body with the message, but keeps the content type
// already set; "boom" gives a length of 4.
TEST(ResponseWriter, InternalErrorKeepsContentType) {
  THttpResponse response;
  response.ContentType = "application/vnd.google-earth.kml+xml";
  response.ContentText = "<kml>half";
  SetInternalError(response, "boom");
  EXPECT_EQ(ResponseBytes(response, "S"),
            "HTTP/1.1 500 Internal Server Error\r\n"
            "Connection: close\r\n"
            "Content-Type: application/vnd.google-earth.kml+xml\r\n"
            "Content-Length: 4\r\n"
            "Server: S\r\n"
            "\r\n"
            "boom");
}

}  // namespace
