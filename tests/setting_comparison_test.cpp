// The verdict on a row of settings, and the words that say what each value of
// an axis changed in the record of the loops.
#include "report/analysis/setting_comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/placement_proof.h"

namespace {

// Builds a measured figure that can be compared. A faulty one keeps its median and interval, so
// only the entry in faults can be what excludes it from a verdict.
SettingFigure figure(double lower, double median, double upper, bool faulty = false) {
    SettingFigure f;
    f.measured = true;
    f.central = median;
    f.interval = MedianInterval{lower, median, upper, 0.875};
    if (faulty) f.faults = {"unsettled"};
    return f;
}

// Unlike figure(), leaves the interval as a new SettingFigure has it, so the median alone must not
// be enough to compete.
SettingFigure withoutInterval(double median) {
    SettingFigure f;
    f.measured = true;
    f.central = median;
    return f;
}

struct VerdictCase {
    const char* what;
    std::vector<SettingFigure> figures;
    bool higherIsBetter;
    // An index into figures, as is runnerUp; nullopt when no figure is fit to fill the position.
    std::optional<std::size_t> best;
    std::optional<std::size_t> runnerUp;
    bool beyondNoise;
};

// Clearing the runner-up is not enough. With a best of 1.9 to 2.1, the runner-up ends at 1.7, but
// the third figure reaches 1.95 and overlaps, so beyondNoise is false although best and runnerUp
// are still named.
TEST(SettingVerdict, TheBestIsBeyondNoiseOnlyWhenItsIntervalClearsEveryOther) {
    // Each row gives what, figures, higherIsBetter, best, runnerUp and beyondNoise. Ends that meet
    // count as overlap: 1.5 against 1.5 is not apart. For times the comparison turns round, so
    // 0.009 must lie below the other's lower end of 0.010, while 0.0111 does not.
    const std::vector<VerdictCase> cases{
        {"apart", {figure(1.1, 1.2, 1.3), figure(1.8, 1.9, 2.0)}, true, 1, 0, true},
        {"overlapping", {figure(1.1, 1.5, 1.9), figure(1.7, 1.8, 2.0)}, true, 1, 0, false},
        {"touching ends are not apart",
         {figure(1.0, 1.2, 1.5), figure(1.5, 1.8, 2.0)},
         true,
         1,
         0,
         false},
        {"clear of the next, not of a wide third",
         {figure(1.9, 2.0, 2.1), figure(1.5, 1.6, 1.7), figure(1.0, 1.4, 1.95)},
         true,
         0,
         1,
         false},
        {"a faulty figure takes no part",
         {figure(2.5, 3.0, 3.5, true), figure(1.8, 1.9, 2.0), figure(1.1, 1.2, 1.3)},
         true,
         1,
         2,
         true},
        {"a figure without an interval takes no part",
         {withoutInterval(5.0), figure(1.8, 1.9, 2.0), figure(1.1, 1.2, 1.3)},
         true,
         1,
         2,
         true},
        {"times: the shortest is best",
         {figure(0.010, 0.011, 0.012), figure(0.008, 0.0085, 0.009)},
         false,
         1,
         0,
         true},
        {"times overlapping",
         {figure(0.010, 0.011, 0.012), figure(0.0085, 0.0105, 0.0111)},
         false,
         1,
         0,
         false},
        {"only one to compare",
         {figure(1.8, 1.9, 2.0), SettingFigure{}},
         true,
         0,
         std::nullopt,
         false},
        {"none to compare",
         {SettingFigure{}, figure(1.8, 1.9, 2.0, true)},
         true,
         std::nullopt,
         std::nullopt,
         false},
        {"equal medians: the first named",
         {figure(1.7, 1.9, 2.0), figure(1.8, 1.9, 2.1)},
         true,
         0,
         1,
         false},
    };
    // All rows run in one test and EXPECT carries on after a failure, so the streamed description
    // is what tells which row went wrong.
    for (const VerdictCase& c : cases) {
        const RowVerdict verdict = verdictOf(c.figures, c.higherIsBetter);
        EXPECT_EQ(verdict.best, c.best) << c.what;
        EXPECT_EQ(verdict.runnerUp, c.runnerUp) << c.what;
        EXPECT_EQ(verdict.beyondNoise, c.beyondNoise) << c.what;
    }
}

// Two tied at the top, one far behind: no winner, but the one behind is named,
// and a faulty figure is not, however low.
TEST(SettingVerdict, NamesTheSettingsBehindTheBestBeyondNoise) {
    // The best is index 2 with median 1.97. Index 0 reaches 2.0, above the best's lower end of
    // 1.92, so the two tie; index 1 ends at 1.4 and is behind. Index 3 is lower still, but its
    // fault keeps it out of the list.
    const RowVerdict verdict = verdictOf({figure(1.9, 1.95, 2.0), figure(1.2, 1.3, 1.4),
                                          figure(1.92, 1.97, 2.02), figure(0.1, 0.2, 0.3, true)},
                                         true);
    EXPECT_EQ(verdict.best, 2u);
    EXPECT_FALSE(verdict.beyondNoise);
    EXPECT_EQ(verdict.behind, std::vector<std::size_t>{1});
    // The same rule for times: the best spans 2.0 to 2.2, index 2 starts at 2.15 and overlaps, and
    // index 0 starts at 5.0, beyond it.
    const RowVerdict times =
        verdictOf({figure(5.0, 5.2, 5.4), figure(2.0, 2.1, 2.2), figure(2.15, 2.3, 2.5)}, false);
    EXPECT_EQ(times.best, 1u);
    EXPECT_EQ(times.behind, std::vector<std::size_t>{0});
}

TEST(SettingVerdict, WordsNameTheBestAndTheNextOrSayItIsNoise) {
    const std::vector<std::string> names{"static", "dynamic,16", "guided"};
    // The verdicts are written by hand, so the wording is tested apart from verdictOf. The numbers
    // index names, and the fourth value is nbCompared.
    RowVerdict beyond{1, 0, true, 2, {}};
    EXPECT_EQ(verdictWords(beyond, names), "dynamic,16 beats static, beyond both intervals");
    // Only the count changes, and it alone turns "beats static" into "beats every other setting,
    // the next static".
    beyond.nbCompared = 3;
    EXPECT_EQ(verdictWords(beyond, names),
              "dynamic,16 beats every other setting, the next static, beyond both intervals");
    EXPECT_EQ(verdictWords(RowVerdict{2, 0, false, 3, {}}, names),
              "no setting is better than noise here (guided and static overlap)");
    // Same verdict as above but with index 1 behind, which adds the closing clause; an empty list
    // leaves that clause out.
    RowVerdict tied{2, 0, false, 3, {}};
    tied.behind = {1};
    EXPECT_EQ(verdictWords(tied, names),
              "no setting is better than noise here (guided and static overlap); behind them "
              "beyond both intervals: dynamic,16");
    // With a single figure compared there is no runner-up, so the words must be formed without
    // reading runnerUp.
    EXPECT_EQ(verdictWords(RowVerdict{0, std::nullopt, false, 1, {}}, names),
              "only static may be quoted here");
}

// Two settings of one axis, each with one loop's record and one team's wait.
struct ProofCase {
    const char* what;
    std::string variable;
    std::string first;
    std::string second;
    PlacementRecord underFirst;
    PlacementRecord underSecond;
    double busyFirst;  // waiting threads busy, as processor seconds over one second
    double busySecond;
    // Each part must occur somewhere in the words, so the text around it may change. The parts in
    // absent guard against an effect being claimed that the records don't show.
    std::vector<std::string> expected;  // parts of the words
    std::vector<std::string> absent;
};

// The team size comes from the list itself. Braces evaluate their items from left to right, so
// size() is read before the vector is moved from; swapping the two would record an emptied list's
// size.
PlacementRecord record(std::vector<ThreadPlacement> threads) {
    return PlacementRecord{static_cast<int>(threads.size()), std::move(threads)};
}

// A bound thread is given its place and one allowed processor. The tests write an unbound one with
// place -1 and several allowed processors.
ThreadPlacement thread(int number, long long iterations, int ranges, long long first, int place,
                       std::vector<int> allowed) {
    return ThreadPlacement{number, iterations, ranges, first, place, {number}, std::move(allowed)};
}

// Makes one setting's results with a single loop and a single team. Both are stored under fixed
// keys, the loop pi at 1000000 with 2 threads and the team of 2, so any two settings built here
// have a counterpart to compare, hence "1 of 1" in the expected words.
SettingResults settingOf(const std::string& directory, const std::string& variable,
                         const std::string& value, const PlacementRecord& placement, double busy) {
    SettingResults setting;
    setting.directory = directory;
    setting.setting.variables = {{variable, value}};
    setting.read = true;
    // As many processors as threads in the team, which is the condition named by the case where
    // close and spread place a team alike.
    setting.machine.nbProcessors = 2;
    SettingRecords records;
    records.placements[{"pi", 1000000, 2}] = placement;
    records.waits[2] = WaitRecord{2, 1.0, busy};
    setting.records = records;
    return setting;
}

TEST(PlacementProof, SaysWhatEachValueChangedAgainstTheFirstOrThatNothingDid) {
    // 1000 iterations in two blocks, one range per thread, starting at 0 and 500.
    const PlacementRecord staticBlocks =
        record({thread(0, 500, 1, 0, 0, {0}), thread(1, 500, 1, 500, 1, {1})});
    // The same 1000 iterations in chunks of 16: thread 0 has 31 chunks, 496 iterations, and thread
    // 1 has 31 full chunks and a last one of 8, 504 in 32 ranges.
    const PlacementRecord chunks =
        record({thread(0, 496, 31, 0, 0, {0}), thread(1, 504, 32, 16, 1, {1})});
    // Shares match staticBlocks exactly and only place and allowed processors differ, so the words
    // may speak of placing but not of dealing.
    const PlacementRecord unbound =
        record({thread(0, 500, 1, 0, -1, {0, 1}), thread(1, 500, 1, 500, -1, {0, 1})});
    // Each case varies one kind of record and holds the others equal. For waits, 0.98 against 0.01
    // is reported as a change, while 0.98 against 0.60 is not.
    const std::vector<ProofCase> cases{
        {"a schedule deals the iterations",
         "OMP_SCHEDULE",
         "static",
         "dynamic,16",
         staticBlocks,
         chunks,
         1.0,
         1.0,
         {"OMP_SCHEDULE=dynamic,16 dealt the iterations differently from static in 1 of 1 loops"},
         {"placed", "busy"}},
        {"a binding places the threads",
         "OMP_PROC_BIND",
         "true",
         "false",
         staticBlocks,
         unbound,
         1.0,
         1.0,
         {"OMP_PROC_BIND=false placed the threads differently from true in 1 of 1 loops"},
         {"dealt", "busy"}},
        {"a wait policy keeps threads busy or not",
         "OMP_WAIT_POLICY",
         "active",
         "passive",
         staticBlocks,
         staticBlocks,
         0.98,
         0.01,
         {"OMP_WAIT_POLICY=passive left 0.01 waiting threads busy where active left 0.98 (1 of 1 "
          "teams)"},
         {"dealt", "placed"}},
        {"a wait within noise is the same wait",
         "OMP_WAIT_POLICY",
         "active",
         "passive",
         staticBlocks,
         staticBlocks,
         0.98,
         0.60,
         {"changed nothing recorded against active"},
         {"left"}},
        {"close and spread alike on as many processors as threads",
         "OMP_PROC_BIND",
         "close",
         "spread",
         staticBlocks,
         staticBlocks,
         1.0,
         1.0,
         {"OMP_PROC_BIND=spread changed nothing recorded against close",
          "close and spread place a team alike"},
         {"dealt", "placed"}},
    };
    for (const ProofCase& c : cases) {
        // The order of the values matters: the first is the one that the second is measured
        // against.
        const StudyAxes axes{StudyAxis{c.variable, "", {c.first, c.second}}};
        const std::vector<SettingResults> settings{
            settingOf("setting-1", c.variable, c.first, c.underFirst, c.busyFirst),
            settingOf("setting-2", c.variable, c.second, c.underSecond, c.busySecond)};
        const std::vector<ValueEffect> effects = valueEffects(axes, settings);
        // One effect for two values, as the first is not compared with itself. ASSERT protects the
        // effects[0] below.
        ASSERT_EQ(effects.size(), 1u) << c.what;
        const std::string words = effectWords(effects[0]);
        for (const std::string& part : c.expected)
            EXPECT_NE(words.find(part), std::string::npos) << c.what << ": " << words;
        for (const std::string& part : c.absent)
            EXPECT_EQ(words.find(part), std::string::npos) << c.what << ": " << words;
    }
}

TEST(PlacementProof, ComparesEachValueWithTheFirstValueOfItsAxisTheOtherAxesAlike) {
    // Two axes: the schedule's effect is judged between settings that share
    // their binding, never across a change of binding.
    const PlacementRecord staticBlocks = record({thread(0, 500, 1, 0, 0, {0})});
    // Iterations, first iteration and place equal those of staticBlocks; 32 ranges instead of 1 is
    // the sole difference, and it must be enough to count as a different share.
    const PlacementRecord chunks = record({thread(0, 500, 32, 0, 0, {0})});
    const StudyAxes axes{StudyAxis{"OMP_SCHEDULE", "", {"static", "dynamic,16"}},
                         StudyAxis{"OMP_PROC_BIND", "", {"true", "false"}}};
    std::vector<SettingResults> settings;
    // All four combinations are present, so each value finds a partner whose other axis is the
    // same.
    for (const auto& [schedule, binding] :
         std::vector<std::pair<std::string, std::string>>{{"static", "true"},
                                                          {"static", "false"},
                                                          {"dynamic,16", "true"},
                                                          {"dynamic,16", "false"}}) {
        // The placement is picked by schedule alone, so a change of binding has no effect to show
        // in these records.
        SettingResults setting = settingOf("s", "OMP_SCHEDULE", schedule,
                                           schedule == "static" ? staticBlocks : chunks, 1.0);
        // settingOf sets one variable only. The binding must be added before the setting is copied
        // into the list, or the two axes could not be told apart.
        setting.setting.variables.push_back({"OMP_PROC_BIND", binding});
        settings.push_back(setting);
    }
    const std::vector<ValueEffect> effects = valueEffects(axes, settings);
    ASSERT_EQ(effects.size(), 2u);
    // dynamic,16 is compared with static once under true and once under false, one loop each, and
    // the shares differ both times.
    EXPECT_EQ(effects[0].nbLoopsCompared, 2);
    EXPECT_EQ(effects[0].nbSharesDiffer, 2);
    // false is compared with true under each schedule, again two loops. A pairing that also
    // changed the schedule would count differing shares here, so the zero shows that the other
    // axis was held fixed.
    EXPECT_EQ(effects[1].nbLoopsCompared, 2);
    EXPECT_EQ(effects[1].nbSharesDiffer, 0);
}

}  // namespace
