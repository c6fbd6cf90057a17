// A study of settings: which setting runs next, the index that says which
// directory holds which setting, and each setting's JSON file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "harness/settings_index.h"
#include "programs/setting_study.h"
#include "programs/sweep_command_line.h"

namespace {

// Checks the parts of a study that can be decided in memory, with no process started and no file
// written. One function picks the setting that takes the next turn from how far each has got. The
// index is built from the axes, turned into text, and parsed back from lines, so both directions
// must agree. Settings are held by an index from 0, while directory and JSON file names count from
// 1.
TEST(NextSettingToRun, TheFurthestBehindInTurnAndNoneOnceAllEnded) {
    struct Case {
        const char* what;
        std::vector<SettingProgress> settings;
        // Where the circle starts: among settings equally far behind, the first one met from here
        // on is chosen.
        std::size_t from;
        std::size_t expected;
    };
    // The number of settings in each case, one past the last valid index, is the answer when
    // nothing is left to run.
    const std::size_t none = 3;
    // The lowest count among settings that have not ended wins. With counts 3, 2, 2 from index 0,
    // the lowest is 2 and index 1 is the first to have it. An ended setting at 0 does not hold the
    // turn, so 4 beats 5.
    const Case cases[] = {
        {"all at one measurement: the next in turn", {{2, false}, {2, false}, {2, false}}, 1, 1},
        {"the circle goes round", {{2, false}, {2, false}, {2, false}}, 3 % 3, 0},
        {"one ahead waits for the others", {{3, false}, {2, false}, {2, false}}, 0, 1},
        {"the one behind, wherever the turn is", {{3, false}, {3, false}, {1, false}}, 0, 2},
        {"an ended one is passed over, however far behind",
         {{0, true}, {4, false}, {5, false}},
         0,
         1},
        {"every one ended", {{7, true}, {7, true}, {3, true}}, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nextSettingToRun(c.settings, c.from), c.expected);
    }
}

TEST(SettingsIndex, WrittenThenReadGivesTheSameSettingsInTheirDirectories) {
    // Values with commas and braces show that neither is taken for a separator.
    const StudyAxes axes{{"OMP_SCHEDULE", "", {"static", "dynamic,16"}},
                         {"OMP_PLACES", "", {"{0,1},{2,3}", "cores"}}};
    // Two axes of two values give 2 x 2 = 4 settings; the last axis changes fastest, as the
    // expected text below shows.
    const SettingsIndex written = settingsIndexOf(axes);
    ASSERT_EQ(written.settings.size(), 4u);
    const std::string text = settingsIndexText(written);
    EXPECT_EQ(text,
              "axis\tOMP_SCHEDULE\tstatic\tdynamic,16\n"
              "axis\tOMP_PLACES\t{0,1},{2,3}\tcores\n"
              "setting\tsetting-1\tOMP_SCHEDULE=static\tOMP_PLACES={0,1},{2,3}\n"
              "setting\tsetting-2\tOMP_SCHEDULE=static\tOMP_PLACES=cores\n"
              "setting\tsetting-3\tOMP_SCHEDULE=dynamic,16\tOMP_PLACES={0,1},{2,3}\n"
              "setting\tsetting-4\tOMP_SCHEDULE=dynamic,16\tOMP_PLACES=cores\n");
    std::vector<std::string> lines;
    // The parser takes lines without their newline. The text ends in one, so the loop leaves no
    // last piece behind.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    const SettingsIndex read = parseSettingsIndex(lines);
    ASSERT_EQ(read.settings.size(), 4u);
    EXPECT_EQ(read.axes[1].values, axes[1].values);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read.settings[i].directory, written.settings[i].directory);
        EXPECT_EQ(read.settings[i].setting.variables, written.settings[i].setting.variables);
    }
}

TEST(SettingsIndex, RefusesWhatNoStudyWrites) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    // A valid first line shared by most cases, so that the refusal comes from what follows it.
    const std::string axis = "axis\tOMP_SCHEDULE\tstatic\tguided";
    // An index without settings is refused as a whole, with no line number. A directory must be a
    // plain name, since '..' or a path would lead out of the study's own directory. A setting
    // gives one value for each axis, so no axis may come after the first setting.
    const Case cases[] = {
        {{}, "no setting in it"},
        {{axis}, "no setting in it"},
        {{axis, "setting\t../elsewhere\tOMP_SCHEDULE=static"},
         "line 2: '../elsewhere' is not a directory's plain name"},
        {{axis, "setting\t..\tOMP_SCHEDULE=static"},
         "line 2: '..' is not a directory's plain name"},
        {{axis, "setting\tsetting-1\tOMP_SCHEDULE=dynamic"},
         "line 2: 'OMP_SCHEDULE=dynamic' is no value of the axis OMP_SCHEDULE"},
        {{axis, "setting\tsetting-1"},
         "line 2: a setting needs its directory and one value of each of the 1 axes"},
        {{"axis\tOMP_SCHEDULE"}, "line 1: an axis needs a variable and values"},
        {{axis, "setting\tsetting-1\tOMP_SCHEDULE=static", "axis\tOMP_PLACES\tcores\tthreads"},
         "line 3: an axis after the first setting"},
        {{"settings\tsetting-1"}, "line 1: 'settings' is neither axis nor setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parseSettingsIndex(c.lines);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // The whole message is compared, so its line number, counted from 1, is checked too.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(SettingJsonFile, PutsTheSettingBeforeTheExtension) {
    struct Case {
        const char* asked;
        std::size_t index;
        const char* expected;
    };
    // Only a dot inside the last part of the path, and not at its start, begins an extension: the
    // one in a.b belongs to a directory and the one in .hidden to the name. Without an extension
    // the setting goes at the end. Index 11 gives setting-12.
    for (const Case& c : {Case{"out.json", 0, "out-setting-1.json"},
                          Case{"/tmp/a.b/run.json", 11, "/tmp/a.b/run-setting-12.json"},
                          Case{"/tmp/a.b/run", 1, "/tmp/a.b/run-setting-2"},
                          Case{"/tmp/.hidden", 0, "/tmp/.hidden-setting-1"},
                          Case{"results", 2, "results-setting-3"}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(settingJsonFile(c.asked, c.index), c.expected);
    }
}

}  // namespace
