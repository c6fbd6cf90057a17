/*
 * Recognises a lone --version and prints the program's name and version, flushing at once so that
 * a failed write shows here.
 */
#include "programs/version_option.h"

#include <cstdio>

#include "harness/console_output.h"
#include "programs/build_info.h"

bool asksForVersion(const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && arguments[0] == "--version";
}

void printVersion(const char* programName) {
    std::printf("%s %s\n", programName, programVersion);
    flushConsole();
}
