// A schedule as OMP_SCHEDULE writes it, read, written back, and set by the
// runtime's call for the loops that leave their schedule to it.
#include "harness/schedule_setting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "benchmarks/runtime_schedule.h"

namespace {

using Kind = ScheduleSetting::Kind;
using Modifier = ScheduleSetting::Modifier;

// A refused text sets taken to false, and its kind, modifier, chunk and written are then mere
// fillers, since the test returns before comparing them.
struct ScheduleCase {
    const char* text;
    bool taken;
    Kind kind;
    Modifier modifier;
    // Zero stands for a text that gives no chunk, as in "static". It can't be mixed up with a
    // chunk that was asked for, because "dynamic,0" is refused.
    int chunk;
    const char* written;  // scheduleText of what was read
};

// GoogleTest finds this overload by the argument's type and prints it for a failing case. The
// quotes keep an empty text visible.
void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ScheduleText : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleText, IsReadAsTheRuntimeReadsIt) {
    const ScheduleCase& c = GetParam();
    const std::optional<ScheduleSetting> setting = scheduleSettingOf(c.text);
    // ASSERT ends the test on a mismatch, so the lines below never dereference an empty optional.
    ASSERT_EQ(setting.has_value(), c.taken);
    if (!c.taken) return;
    EXPECT_EQ(setting->kind, c.kind);
    EXPECT_EQ(setting->modifier, c.modifier);
    EXPECT_EQ(setting->chunk, c.chunk);
    EXPECT_EQ(scheduleText(*setting), c.written);
}

const Modifier none = Modifier::none;

// The chunk limits are tried on both sides: 2147483647, the largest 32-bit int, is taken and one
// more is refused, as are 0 and -4. Letter case is dropped on reading, so "DYNAMIC,4" is written
// back as "dynamic,4".
INSTANTIATE_TEST_SUITE_P(
    Forms, ScheduleText,
    ::testing::Values(ScheduleCase{"static", true, Kind::staticKind, none, 0, "static"},
                      ScheduleCase{"static,16", true, Kind::staticKind, none, 16, "static,16"},
                      ScheduleCase{"DYNAMIC,4", true, Kind::dynamicKind, none, 4, "dynamic,4"},
                      ScheduleCase{"guided", true, Kind::guidedKind, none, 0, "guided"},
                      ScheduleCase{"auto", true, Kind::autoKind, none, 0, "auto"},
                      ScheduleCase{"monotonic:dynamic,2", true, Kind::dynamicKind,
                                   Modifier::monotonic, 2, "monotonic:dynamic,2"},
                      ScheduleCase{"nonmonotonic:guided", true, Kind::guidedKind,
                                   Modifier::nonmonotonic, 0, "nonmonotonic:guided"},
                      ScheduleCase{"dynamic,2147483647", true, Kind::dynamicKind, none, 2147483647,
                                   "dynamic,2147483647"},
                      ScheduleCase{"", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"cyclic", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"dynamic,0", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"dynamic,", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"dynamic,-4", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"dynamic, 4", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"dynamic,2147483648", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"auto,4", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"sometimes:dynamic", false, Kind::staticKind, none, 0, ""},
                      ScheduleCase{"dynamic,4,2", false, Kind::staticKind, none, 0, ""}));

TEST(RuntimeSchedule, TheRuntimeHoldsWhatWasSet) {
    // Read before the loop overwrites it and put back at the end. The loop uses EXPECT, so a
    // mismatch still reaches the restoring call.
    const ScheduleSetting before = appliedScheduleSetting();
    for (const char* text : {"static,16", "dynamic,1024", "guided,8", "monotonic:dynamic,4"}) {
        // The optional is dereferenced unchecked, so a text added to this list must be one that
        // scheduleSettingOf takes.
        applyScheduleSetting(*scheduleSettingOf(text));
        EXPECT_EQ(scheduleText(appliedScheduleSetting()), text);
    }
    applyScheduleSetting(before);
}

}  // namespace
