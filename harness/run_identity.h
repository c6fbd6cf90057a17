#pragma once

#include <string>

// What the files of one run share, so that a reader can tell them from files
// an earlier or later run left beside them: 16 hexadecimal digits, drawn once
// per process and the same for every call.
const std::string& runIdentifier();
