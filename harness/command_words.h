#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// The text of --command split into the program and its arguments, without a
// shell: words are separated by blanks (space, tab, line break); inside single
// quotes every character is itself; inside double quotes a backslash keeps
// only a following " or \ from its usual meaning; elsewhere a backslash makes
// the next character an ordinary one. Nothing else is special: no variables,
// wildcards, pipes or redirections (--shell is for those). Throws
// CommandWordsError on an unclosed quote or a backslash at the very end.
std::vector<std::string> commandWords(const std::string& text);

class CommandWordsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a command takes the size of a study.
inline constexpr const char* sizePlaceholder = "{size}";

// The words with every {size} replaced by the size.
std::vector<std::string> withSize(const std::vector<std::string>& words, int size);

// Whether any word holds {size}.
bool takesSize(const std::vector<std::string>& words);

// The name a study of the program gets when --name is not given: the base
// name of the program with every character but letters, digits, '-' and '_'
// made '_' ("./a.out" gives "a_out"); "command" when nothing is left.
std::string defaultCommandName(const std::string& program);

// Its name is checked as a kernel's: see harness/kernel_name.h.
