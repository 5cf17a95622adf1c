/*
 * Turns a THttpResponse into wire bytes. ResponseHead writes the status line and headers, and
 * ResponseBytes appends the body to them. SetInternalError rewrites a response in place before it
 * is written.
 */
#include "http/ResponseWriter.h"

std::string ResponseHead(const THttpResponse& response, const std::string& serverSoftware) {
  std::string head;
  head.reserve(128 + response.ResponseText.size() + response.ContentType.size() +
               serverSoftware.size());
  head += "HTTP/1.1 ";
  head += std::to_string(response.ResponseNo);
  head += ' ';
  head += response.ResponseText;
  head += "\r\nConnection: close\r\nContent-Type: ";
  head += response.ContentType;
  head += "\r\nContent-Length: ";
  // The length is taken from ContentText itself, so the header and the body appended by
  // ResponseBytes always agree.
  head += std::to_string(response.ContentText.size());
  head += "\r\nServer: ";
  head += serverSoftware;
  head += "\r\n\r\n";
  return head;
}

std::string ResponseBytes(const THttpResponse& response, const std::string& serverSoftware) {
  return ResponseHead(response, serverSoftware) + response.ContentText;
}

void SetInternalError(THttpResponse& response, const std::string& message) {
  response.ResponseNo = 500;
  response.ResponseText = "Internal Server Error";
  response.ContentText = message;
}
