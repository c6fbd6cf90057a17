#pragma once

#include <string>

// Text from outside (a path, an argument, a file's line) as it may appear in
// a message on a terminal: control characters, which could end the line or
// drive the terminal, are written as escapes (\n, \t, \r, \x1b, and \xc2\x9b
// for the two bytes of a C1 control); everything else is left as it is.
std::string escapedControls(const std::string& text);

// Whether a byte would end a line or drive a terminal: a C0 control or DEL.
bool isControlByte(unsigned char byte);

// Text kept on one line of a file: every control character becomes '?'.
std::string oneLineText(std::string text);
