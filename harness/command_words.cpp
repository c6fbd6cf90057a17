/*
 * Turns a command's text into a list of words in one pass from left to right, and fits such a list
 * to a study. Sizes are put in after the split, so a {size} that stood inside quotes is replaced
 * like any other, and a replacement cannot split a word or add one. The default name is made from
 * the program's path alone.
 */
#include "harness/command_words.h"

#include <algorithm>
#include <cctype>

#include "harness/kernel_name.h"

std::vector<std::string> commandWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word: a pair of quotes with nothing between them sets
    // this while word stays empty, so an empty argument is kept, whereas a run of blanks adds
    // none.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string::npos)
                throw CommandWordsError("a single quote without its closing quote");
            // Quoted text joins the word in progress, so a'b c'd is the single word "ab cd".
            word += text.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == text.size())
                    throw CommandWordsError("a double quote without its closing quote");
                if (text[i] == '"') break;
                // Before any other character the backslash itself is kept, so "a\n" in double
                // quotes stays four characters less its quotes: a, backslash, n.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\'))
                    ++i;
                word += text[i];
            }
        } else if (c == '\\') {
            if (i + 1 == text.size()) throw CommandWordsError("a backslash with nothing after it");
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::vector<std::string> withSize(const std::vector<std::string>& words, int size) {
    const std::string placeholder = sizePlaceholder;
    const std::string value = std::to_string(size);
    std::vector<std::string> sized = words;
    for (std::string& word : sized) {
        for (auto at = word.find(placeholder); at != std::string::npos;
             at = word.find(placeholder, at + value.size()))
            word.replace(at, placeholder.size(), value);
    }
    return sized;
}

bool takesSize(const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        return word.find(sizePlaceholder) != std::string::npos;
    });
}

std::string defaultCommandName(const std::string& program) {
    std::string name = program.substr(program.find_last_of("/\\") == std::string::npos
                                          ? 0
                                          : program.find_last_of("/\\") + 1);
    for (char& c : name)
        if (!isKernelNameCharacter(c)) c = '_';
    if (name.size() > longestKernelName) name.resize(longestKernelName);
    // Empty when the path ends in a separator, as "bin/" does.
    return name.empty() ? "command" : name;
}
