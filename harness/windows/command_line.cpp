/*
 * Builds command lines by two sets of rules: words are quoted one by one for the C run time, until
 * "/c" of cmd.exe turns all the words after it into one raw text that ends the line.
 */
#include "harness/windows/command_line.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// The sizes come first because std::equal reads b as far as a goes. The casts keep negative chars
// out of tolower, which is undefined for them.
bool sameWordIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isCmd(const std::string& program) {
    const std::string::size_type slash = program.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    return sameWordIgnoringCase(name, "cmd.exe") || sameWordIgnoringCase(name, "cmd");
}

}  // namespace

std::string quotedWindowsArgument(const std::string& word) {
    // An empty word needs its quotes, or it would vanish from the line.
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string quoted = "\"";
    std::string::size_type backslashes = 0;
    // Backslashes are held back until the next character shows whether they need doubling: one
    // before a quote becomes three and the quote, one before a letter stays one.
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windowsCommandLine(const std::vector<std::string>& words) {
    if (words.empty()) return "";
    const std::string& program = words[0];
    if (program.find('"') != std::string::npos)
        throw std::invalid_argument("a program's name cannot hold a quote");
    std::string line = program.empty() || program.find_first_of(" \t") != std::string::npos
                           ? "\"" + program + "\""
                           : program;
    const bool cmd = isCmd(program);
    bool stripsQuotes = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Counts only ahead of "/c", since the words after that are text and the function returns
        // there.
        if (cmd && sameWordIgnoringCase(words[i], "/s")) stripsQuotes = true;
        if (cmd && sameWordIgnoringCase(words[i], "/c")) {
            std::string text;
            for (std::size_t j = i + 1; j < words.size(); ++j) text += (j > i + 1 ? " " : "") + words[j];
            line += " " + words[i] + " " + (stripsQuotes ? "\"" + text + "\"" : text);
            return line;
        }
        line += " " + quotedWindowsArgument(words[i]);
    }
    return line;
}
