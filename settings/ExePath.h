#pragma once
// Where the running executable lives.

#include <string>

// Directory of the executable, ending in "/". Throws std::runtime_error when
// the path cannot be determined.
std::string ExeDirectory();
