#pragma once
// The document path of a request target, in this order: the query ("?" on)
// is cut, backslashes become slashes, an absolute form "http://host[:port]/p"
// keeps only "/p" ("/" when it has no path), "%XX" escapes are decoded to
// their byte ("%" not followed by two hex digits stays, "+" stays "+").
// "*" gives "*", an empty target an empty path.

#include <string>

std::string DocumentPath(const std::string& target);
