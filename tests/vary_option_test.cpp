// --vary: the axes of settings a study compares, the trials it expands, and
// every way of getting it wrong refused in one line.
#include "programs/vary_option.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/study_axes.h"
#include "programs/setting_trials.h"

namespace {

// This machine as the study sees it: 2 processors, teams 1 and 2.
const PlacementFacts twoProcessors{2, {1, 2}};
// Teams of 2 and 4 are larger than one thread and smaller than eight processors, so with these
// facts the binding trial also offers close and spread.
const PlacementFacts eightProcessors{8, {1, 2, 4}};

// The order counts, because the tests compare whole vectors. The help test further down spells the
// same five values by hand, so a change here needs the same change there.
const std::vector<std::string> scheduleValues{"static", "static,16", "dynamic,16", "dynamic,1024",
                                              "guided"};

// One row of the table: the --vary words in the order given, the machine they are read for, and
// either the axes they build or the message they are refused with.
struct AxesCase {
    const char* rule;
    std::vector<std::string> given;
    PlacementFacts facts;
    StudyAxes axes;     // when accepted
    // This field picks the branch of the test. When it is not empty, axes is never read, which is
    // why the refused rows leave it as {}.
    std::string error;  // the misuse; "" when accepted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AxesCase. It makes a failing row print its rule in place of a dump of the object's bytes.
void PrintTo(const AxesCase& c, std::ostream* out) { *out << c.rule; }

class VaryOption : public ::testing::TestWithParam<AxesCase> {};

// A refused row must throw UsageError with exactly the expected text. An accepted row must give
// the same axes in the same order, field by field.
TEST_P(VaryOption, BuildsTheAxesOrNamesTheMisuse) {
    const AxesCase& c = GetParam();
    if (!c.error.empty()) {
        try {
            // The result is dropped because only the throw matters here. An exception of another
            // type passes the handler below and fails the test.
            studyAxesOf(c.given, c.facts);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            // The whole message is compared, quotes and escapes included, so rewording an error
            // means editing its row in the table.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        // Without this return a refused row would go on to the call below, where its exception is
        // caught by nothing in this test.
        return;
    }
    const StudyAxes axes = studyAxesOf(c.given, c.facts);
    // This has to be fatal: the loop indexes both lists by the same i, and unequal sizes would
    // read past the end of the shorter one.
    ASSERT_EQ(axes.size(), c.axes.size());
    for (std::size_t i = 0; i < axes.size(); ++i) {
        EXPECT_EQ(axes[i].variable, c.axes[i].variable) << i;
        // The trial is the word given, such as "schedule", when the axis came from a named trial,
        // and empty when it was spelled NAME=VALUES.
        EXPECT_EQ(axes[i].trial, c.axes[i].trial) << i;
        EXPECT_EQ(axes[i].values, c.axes[i].values) << i;
    }
}

// Values split at semicolons only, so "{0,1},{2,3};{0},{1},{2},{3}" is two values. Options of one
// name merge into the axis where that name first stood: active, then passive in a later option,
// make one axis ahead of OMP_SCHEDULE. Too few values can therefore be judged only after the last
// option, while a duplicate is refused across options too, as dynamic,4 is. Rows are numbered by
// position, so one inserted in the middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, VaryOption,
    ::testing::Values(
        AxesCase{"SemicolonsSeparateValuesThatHoldCommas",
                 {"OMP_SCHEDULE=static;dynamic,4;guided,8"},
                 twoProcessors,
                 {{"OMP_SCHEDULE", "", {"static", "dynamic,4", "guided,8"}}},
                 ""},
        AxesCase{"PlacesWithBracesAndCommas",
                 {"OMP_PLACES={0,1},{2,3};{0},{1},{2},{3}"},
                 twoProcessors,
                 {{"OMP_PLACES", "", {"{0,1},{2,3}", "{0},{1},{2},{3}"}}},
                 ""},
        AxesCase{
            "TheSameNameAgainAddsValues",
            {"OMP_WAIT_POLICY=active", "OMP_SCHEDULE=static;guided", "OMP_WAIT_POLICY=passive"},
            twoProcessors,
            {{"OMP_WAIT_POLICY", "", {"active", "passive"}},
             {"OMP_SCHEDULE", "", {"static", "guided"}}},
            ""},
        AxesCase{"RuntimeVariablesOfEveryPrefix",
                 {"GOMP_SPINCOUNT=1;1000000", "KMP_BLOCKTIME=0;200"},
                 twoProcessors,
                 {{"GOMP_SPINCOUNT", "", {"1", "1000000"}}, {"KMP_BLOCKTIME", "", {"0", "200"}}},
                 ""},
        AxesCase{"TheScheduleTrial",
                 {"schedule"},
                 twoProcessors,
                 {{"OMP_SCHEDULE", "schedule", scheduleValues}},
                 ""},
        AxesCase{"BindingOnTwoProcessorsIsBoundAndUnbound",
                 {"binding"},
                 twoProcessors,
                 {{"OMP_PROC_BIND", "binding", {"true", "false"}}},
                 ""},
        AxesCase{"BindingWithPlacesToSpareAddsCloseAndSpread",
                 {"binding", "OMP_WAIT_POLICY=active;passive"},
                 eightProcessors,
                 {{"OMP_PROC_BIND", "binding", {"true", "false", "close", "spread"}},
                  {"OMP_WAIT_POLICY", "", {"active", "passive"}}},
                 ""},
        AxesCase{"NoEqualsSign",
                 {"OMP_SCHEDULE"},
                 twoProcessors,
                 {},
                 "--vary \"OMP_SCHEDULE\": expected NAME=VALUES, or the trial schedule or binding"},
        AxesCase{"EmptyValues",
                 {"OMP_WAIT_POLICY="},
                 twoProcessors,
                 {},
                 "--vary OMP_WAIT_POLICY: empty value in \"\""},
        AxesCase{"AnEmptyValueBetweenSemicolons",
                 {"OMP_WAIT_POLICY=active;;passive"},
                 twoProcessors,
                 {},
                 "--vary OMP_WAIT_POLICY: empty value in \"active;;passive\""},
        AxesCase{"ATrailingSemicolon",
                 {"OMP_WAIT_POLICY=active;passive;"},
                 twoProcessors,
                 {},
                 "--vary OMP_WAIT_POLICY: empty value in \"active;passive;\""},
        AxesCase{"AControlCharacterInAValue",
                 {"OMP_PLACES=cores;{0}\t{1}"},
                 twoProcessors,
                 {},
                 "--vary OMP_PLACES: a control character in \"{0}\\t{1}\""},
        AxesCase{"NoRuntimeVariable",
                 {"PATH=/bin;/usr/bin"},
                 twoProcessors,
                 {},
                 "--vary \"PATH\": no variable of the OpenMP runtime (OMP_*, GOMP_*, KMP_*)"},
        AxesCase{"ALowerCaseName",
                 {"omp_schedule=static;guided"},
                 twoProcessors,
                 {},
                 "--vary \"omp_schedule\": no variable of the OpenMP runtime (OMP_*, GOMP_*, "
                 "KMP_*)"},
        AxesCase{"APrefixAlone",
                 {"OMP_=1;2"},
                 twoProcessors,
                 {},
                 "--vary \"OMP_\": no variable of the OpenMP runtime (OMP_*, GOMP_*, KMP_*)"},
        AxesCase{"TheTeamSize",
                 {"OMP_NUM_THREADS=1;2"},
                 twoProcessors,
                 {},
                 "--vary OMP_NUM_THREADS: the team sizes are the study's own axis (--threads)"},
        AxesCase{"AValueTwiceInOneList",
                 {"OMP_WAIT_POLICY=active;passive;active"},
                 twoProcessors,
                 {},
                 "--vary OMP_WAIT_POLICY: value \"active\" given twice"},
        AxesCase{"AValueTwiceOverTwoOptions",
                 {"OMP_SCHEDULE=dynamic,4", "OMP_SCHEDULE=guided;dynamic,4"},
                 twoProcessors,
                 {},
                 "--vary OMP_SCHEDULE: value \"dynamic,4\" given twice"},
        AxesCase{"AScheduleTheRuntimeWouldNotTake",
                 {"OMP_SCHEDULE=static;dynamic,0"},
                 twoProcessors,
                 {},
                 "--vary OMP_SCHEDULE: \"dynamic,0\" is no schedule: [MODIFIER:]KIND[,CHUNK], "
                 "KIND static, dynamic, guided or auto, CHUNK from 1"},
        AxesCase{"OneValueComparesNothing",
                 {"OMP_WAIT_POLICY=passive"},
                 twoProcessors,
                 {},
                 "--vary OMP_WAIT_POLICY: one value, nothing to compare: give two or more, or "
                 "set OMP_WAIT_POLICY in the environment"},
        AxesCase{"ATrialWithValues",
                 {"schedule=static;guided"},
                 twoProcessors,
                 {},
                 "--vary \"schedule=static;guided\": the trial schedule takes no values"},
        AxesCase{
            "ATrialTwice", {"binding", "binding"}, twoProcessors, {}, "--vary binding given twice"},
        AxesCase{"ATrialAfterItsVariable",
                 {"OMP_SCHEDULE=static;guided", "schedule"},
                 twoProcessors,
                 {},
                 "--vary schedule: OMP_SCHEDULE is varied already"},
        AxesCase{"ItsVariableAfterATrial",
                 {"binding", "OMP_PROC_BIND=master;false"},
                 twoProcessors,
                 {},
                 "--vary OMP_PROC_BIND: varied already by the trial binding"},
        AxesCase{"AControlCharacterEscaped",
                 {"OMP_\x1b[2J=1;2"},
                 twoProcessors,
                 {},
                 "--vary \"OMP_\\x1b[2J\": no variable of the OpenMP runtime (OMP_*, GOMP_*, "
                 "KMP_*)"}));

// This plain test registers as VaryOption and the table above as EveryForm/VaryOption, so
// GoogleTest does not see two fixture classes in one suite.
TEST(VaryOption, TakesItsPlaceInAnOptionTableAndIsRepeatable) {
    // The two spellings must give the same kind of entry. In --vary=OMP_WAIT_POLICY=active;passive
    // only the first equals sign ends the option's name; the second belongs to the value.
    const OptionGrammar grammar{"study", "usage: study", "", {varyOptionRule()}};
    const ParsedOptions parsed =
        parseOptions(grammar, {"--vary", "schedule", "--vary=OMP_WAIT_POLICY=active;passive"});
    // Both uses are gathered under one key in command-line order, which is why the schedule trial
    // is axis 0 and the wait policy axis 1.
    const StudyAxes axes = studyAxesOf(parsed.repeated.at("--vary"), twoProcessors);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[0].variable, "OMP_SCHEDULE");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(axes[1].values, (std::vector<std::string>{"active", "passive"}));
    const std::string help = helpText(grammar);
    EXPECT_NE(help.find("--vary NAME=VALUES"), std::string::npos);
    EXPECT_NE(help.find("trial: schedule (static, static,16, dynamic,16, dynamic,1024, guided)"),
              std::string::npos)
        << help;
}

// One made-up machine, processors first and then its team sizes, with the answer expected for it.
struct BindingFactsCase {
    const char* rule;
    PlacementFacts facts;
    bool canDiffer;
};

void PrintTo(const BindingFactsCase& c, std::ostream* out) { *out << c.rule; }

class BindingTrial : public ::testing::TestWithParam<BindingFactsCase> {};

// The predicate and the axis are checked against the same flag, so the offered values cannot drift
// from what bindingsCanDiffer says.
TEST_P(BindingTrial, OffersCloseAndSpreadOnlyWhereTheyPlaceATeamDifferently) {
    const BindingFactsCase& c = GetParam();
    EXPECT_EQ(bindingsCanDiffer(c.facts), c.canDiffer);
    const StudyAxis axis = bindingTrial(c.facts);
    EXPECT_EQ(axis.variable, "OMP_PROC_BIND");
    std::vector<std::string> expected{"true", "false"};
    // The two extra values go after true and false, and the comparison is ordered. Four processors
    // with teams 1 and 2 expect true, false, close, spread.
    if (c.canDiffer) expected.insert(expected.end(), {"close", "spread"});
    EXPECT_EQ(axis.values, expected);
}

// The answer is yes when at least one team has more than one thread and fewer threads than there
// are processors. With {4, {1, 2}} the team of 2 is enough, although the team of 1 does not count.
// With {4, {4, 8}} no team leaves a processor spare, and with 0 processors no team can be smaller.
INSTANTIATE_TEST_SUITE_P(
    FakeMachines, BindingTrial,
    ::testing::Values(BindingFactsCase{"TwoProcessorsTeamsOneAndTwo", {2, {1, 2}}, false},
                      BindingFactsCase{"FourProcessorsATeamOfTwo", {4, {1, 2}}, true},
                      BindingFactsCase{"FourProcessorsTeamOfOneOnly", {4, {1}}, false},
                      BindingFactsCase{"FourProcessorsTeamsAsLargeOrLarger", {4, {4, 8}}, false},
                      BindingFactsCase{"ThreeProcessorsATeamOfTwo", {3, {2}}, true},
                      BindingFactsCase{"NothingKnownOfTheProcessors", {0, {1, 2}}, false}));

// The trial's own values are sent back through the NAME=VALUES form, which refuses a schedule such
// as dynamic,0. A bad value added to the trial would throw here.
TEST(ScheduleTrial, EveryValueIsAScheduleTheRuntimeTakes) {
    const StudyAxis axis = scheduleTrial();
    EXPECT_EQ(axis.variable, "OMP_SCHEDULE");
    EXPECT_EQ(axis.values, scheduleValues);
    // Semicolons join the values because some hold commas:
    // static;static,16;dynamic,16;dynamic,1024;guided comes back as the same five.
    const StudyAxes axes =
        studyAxesOf({"OMP_SCHEDULE=" + axis.values[0] + ";" + axis.values[1] + ";" +
                     axis.values[2] + ";" + axis.values[3] + ";" + axis.values[4]},
                    twoProcessors);
    EXPECT_EQ(axes[0].values, axis.values);
}

// Settings count up like an odometer whose last axis turns fastest. With 2, 2 and 3 values there
// are 12, and values a, b and c sit at index 6a + 3b + c.
TEST(StudySettings, EveryCombinationFirstAxisSlowest) {
    const StudyAxes axes{{"OMP_PROC_BIND", "binding", {"true", "false"}},
                         {"OMP_WAIT_POLICY", "", {"active", "passive"}},
                         {"OMP_SCHEDULE", "", {"static", "dynamic,4", "guided"}}};
    const std::vector<StudySetting> settings = settingsOf(axes);
    ASSERT_EQ(settings.size(), 12u);
    EXPECT_EQ(settingText(settings[0]),
              "OMP_PROC_BIND=true OMP_WAIT_POLICY=active OMP_SCHEDULE=static");
    EXPECT_EQ(settingText(settings[1]),
              "OMP_PROC_BIND=true OMP_WAIT_POLICY=active OMP_SCHEDULE=dynamic,4");
    // Index 3 is the first step of the middle axis: the three schedules are used up, so the wait
    // policy moves to passive and the schedule starts again at static.
    EXPECT_EQ(settingText(settings[3]),
              "OMP_PROC_BIND=true OMP_WAIT_POLICY=passive OMP_SCHEDULE=static");
    EXPECT_EQ(settingText(settings[11]),
              "OMP_PROC_BIND=false OMP_WAIT_POLICY=passive OMP_SCHEDULE=guided");
    // Each setting names all three variables, not just those that changed since the setting
    // before.
    for (const StudySetting& setting : settings) EXPECT_EQ(setting.variables.size(), 3u);
}

// The product over no axes is one, not zero, so a loop over the settings still runs once, with
// nothing set.
TEST(StudySettings, NoAxisIsOneSettingOfNothing) {
    const std::vector<StudySetting> settings = settingsOf({});
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settingText(settings[0]), "");
}

// OpenMP lets a running program change its schedule through omp_set_schedule. The variables below
// are read when the runtime starts, so they have to be in the environment before the process does.
TEST(StudySettings, OnlyTheScheduleIsSetByTheRuntimesCall) {
    EXPECT_TRUE(setByRuntimeCall("OMP_SCHEDULE"));
    for (const char* variable :
         {"OMP_PROC_BIND", "OMP_PLACES", "OMP_WAIT_POLICY", "GOMP_SPINCOUNT"})
        EXPECT_FALSE(setByRuntimeCall(variable)) << variable;
}

}  // namespace
