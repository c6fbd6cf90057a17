/*
 * Gives the POSIX answers to what tests expect of their platform.
 */
#include <cerrno>

#include "tests/support/platform_expectations.h"

std::string storedAsText(const std::string& text) { return text; }

int errorOpeningADirectory() { return EISDIR; }

bool scriptsRunAsPrograms() { return true; }
