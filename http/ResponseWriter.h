#pragma once
// The wire form of an answer: "HTTP/1.1 <code> <text>", then the headers
// Connection (always "close"), Content-Type, Content-Length and Server in
// that order, every line ending CR LF, an empty line, then the body. HEAD is
// answered like GET, body included, so Content-Length always matches it.

#include <string>

#include "http/HttpTypes.h"

// Status line and headers up to and including the empty line.
std::string ResponseHead(const THttpResponse& response, const std::string& serverSoftware);

// Head and body together.
std::string ResponseBytes(const THttpResponse& response, const std::string& serverSoftware);

// Turns `response` into the answer for a handler that threw `message`: 500,
// "Internal Server Error", content type kept, the message as the body.
void SetInternalError(THttpResponse& response, const std::string& message);
