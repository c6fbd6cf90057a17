#include <cerrno>

#include "tests/support/platform_expectations.h"

std::string storedAsText(const std::string& text) {
    std::string stored;
    for (const char c : text) {
        if (c == '\n') stored += '\r';
        stored += c;
    }
    return stored;
}

// Windows refuses a directory as a file with "access denied".
int errorOpeningADirectory() { return EACCES; }

// CreateProcess starts .exe files only.
bool scriptsRunAsPrograms() { return false; }
