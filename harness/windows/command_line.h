#pragma once

#include <string>
#include <vector>

// The one line CreateProcess takes for a program and its words, quoted so
// that the child's C run time (CommandLineToArgvW's rules) splits it into the
// same words again: no word can spill into the next. The program comes first,
// in quotes where it holds a blank, as Windows reads the program's name
// without escapes. What follows "/c" of cmd.exe is cmd's own text, which it
// reads without those rules: it goes as it is, inside the one pair of quotes
// that "/s" tells cmd to strip. Throws std::invalid_argument for a program
// name holding a quote, which no Windows file name does.
std::string windowsCommandLine(const std::vector<std::string>& words);

// One word quoted for the C run time: backslashes doubled only where a quote
// follows them.
std::string quotedWindowsArgument(const std::string& word);
