#pragma once

#include <string>

// What a test may expect of the platform it runs on. Each platform gives its
// answers in platform_expectations_<platform>.cpp.

// The bytes a text-mode stream stores for text: the text itself on POSIX;
// on Windows every "\n" becomes "\r\n".
std::string storedAsText(const std::string& text);

// The errno left by opening a directory for writing as if it were a file.
int errorOpeningADirectory();

// Whether a "#!" script with execute permission can stand in for a program
// that the code under test looks up and starts.
bool scriptsRunAsPrograms();
