#pragma once

#include <stdexcept>

// An output the run cannot do without (a result file, the console) failed.
// The message names what failed and the system's reason.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
