#pragma once
// The request and response as the request handler sees them.

#include <functional>
#include <string>

struct THttpRequest {
  std::string Method;    // upper case: GET, HEAD or POST
  std::string Target;    // as sent, between the method and the last blank
  std::string Document;  // the document path derived from Target
};

struct THttpResponse {
  int ResponseNo = 200;
  std::string ResponseText = "OK";
  std::string ContentType = "text/html";
  std::string ContentText;
};

// Fills the response; an exception it throws makes the server answer 500 with
// the exception's message as the body.
using THttpHandler = std::function<void(const THttpRequest&, THttpResponse&)>;
