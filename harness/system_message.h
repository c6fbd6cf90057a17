#pragma once

#include <string>

// Windows' own words for an error code from GetLastError, without the line
// end and full stop it ends them with, so that they fit inside one of our
// messages. (DWORD is unsigned long; windows.h stays out of this header.)
std::string systemMessage(unsigned long error);
