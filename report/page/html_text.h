#pragma once

#include <string>

// Text from a file (a directory, a processor model, an OMP_* value) as the
// text of an HTML element or the value of a quoted attribute: the five
// characters HTML gives a meaning become references, so such text can only
// ever be read, never run or parsed as markup. A control character, which
// has no business on a page, becomes U+FFFD; tab and line break stay.
std::string htmlEscaped(const std::string& text);
