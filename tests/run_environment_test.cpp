#include "programs/run_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string describedFor(const char* processors, const std::vector<int>& teamSizes) {
    std::FILE* out = std::tmpfile();
    if (out == nullptr) return "no temporary file";
    RunConditions conditions;
    conditions.nbProcessors = std::stoi(processors);
    describeEnvironment(out, conditions, teamSizes);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// The note names the study's teams that outnumber the processors, whatever
// their order, and only those.
TEST(DescribeEnvironment, NotesTheStudysOversubscribedTeams) {
    struct Case {
        const char* processors;
        std::vector<int> teamSizes;
        std::string note;  // "" when none is due
    };
    const Case cases[] = {
        {"2",
         {2, 3, 4, 5, 6, 7, 8, 9},
         "  note: teams of 3 to 9 threads outnumber the 2 processors (oversubscribed): their "
         "speed-ups cannot reach the team size\n"},
        {"4",
         {6, 2, 5},
         "  note: teams of 5 to 6 threads outnumber the 4 processors "
         "(oversubscribed): their speed-ups cannot reach the team size\n"},
        {"4",
         {8, 2, 4},
         "  note: a team of 8 threads outnumbers the 4 processors "
         "(oversubscribed): its speed-up cannot reach the team size\n"},
        {"4", {2, 3, 4}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors + std::string(" processors, ") +
                     std::to_string(c.teamSizes.size()) + " teams");
        const std::string text = describedFor(c.processors, c.teamSizes);
        if (c.note.empty()) {
            EXPECT_EQ(text.find("note:"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.note), std::string::npos) << text;
        }
    }
}

}  // namespace
