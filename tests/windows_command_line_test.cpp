// The command line a Windows build hands CreateProcess for a command's words.
#include "harness/windows/command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(WindowsCommandLine, QuotesEachWordAsTheChildsRunTimeSplitsIt) {
    struct Case {
        std::vector<std::string> words;
        std::string line;
    };
    const Case cases[] = {
        {{"prog"}, "prog"},
        {{"C:\\Program Files\\a.exe", "x"}, "\"C:\\Program Files\\a.exe\" x"},
        {{"prog", "a b", ""}, "prog \"a b\" \"\""},
        {{"prog", "C:\\dir\\", "C:\\my dir\\"}, "prog C:\\dir\\ \"C:\\my dir\\\\\""},
        {{"prog", "say \"hi\"", "a\\\"b"}, "prog \"say \\\"hi\\\"\" \"a\\\\\\\"b\""},
        {{"prog", "a\" \"b"}, "prog \"a\\\" \\\"b\""},
        {{"cmd.exe", "/d", "/s", "/c", "echo \"a b\" & dir"}, "cmd.exe /d /s /c \"echo \"a b\" & dir\""},
        {{"CMD", "/C", "echo", "x y"}, "CMD /C echo x y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(windowsCommandLine(c.words), c.line);
    }
}

// The run time reads no backslash escapes in the program name, so a quote there cannot be
// expressed.
TEST(WindowsCommandLine, AProgramNameWithAQuoteIsRefused) {
    EXPECT_THROW(windowsCommandLine({"a\"b"}), std::invalid_argument);
}

}  // namespace
