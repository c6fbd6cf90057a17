#pragma once

#include <string>
#include <vector>

// `--version`, alone on the command line, answers "<program> <version>" on
// standard output. Beside other arguments it is no option of any program, so
// their command lines refuse it as they refuse any unknown option.
bool asksForVersion(const std::vector<std::string>& arguments);

// Prints the line; throws OutputError when standard output cannot take it.
void printVersion(const char* programName);
