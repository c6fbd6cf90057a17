#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "harness/median_interval.h"
#include "harness/settings_index.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"
#include "report/input/settings_study.h"

// The settings of a study set side by side: per benchmark, size and team, the
// figure under each setting with its interval, the best setting, and whether
// it beats every other beyond both intervals or is within noise of one.

// One setting's figure in one row: a speed-up, or for the serial row the
// serial time in seconds.
struct SettingFigure {
    bool measured = false;
    double central = 0;
    std::optional<MedianInterval> interval;
    // Why the figure is not to be quoted (its own faults and its serial runs'),
    // as faultName gives them; empty when it may be.
    std::vector<std::string> faults;
    bool quotable() const { return measured && faults.empty(); }
};

// The best figure of a row and whether it is better than noise. Only figures
// that may be quoted and have an interval take part.
struct RowVerdict {
    std::optional<std::size_t> best;      // by setting
    std::optional<std::size_t> runnerUp;  // the next best
    // The best's interval lies wholly on the better side of every other's.
    bool beyondNoise = false;
    int nbCompared = 0;
    // The settings whose interval lies wholly on the worse side of the best's,
    // in their order: where several tie at the top, those behind them beyond
    // noise still tell a user what to avoid.
    std::vector<std::size_t> behind;
};

// higherIsBetter for speed-ups; lower for times.
RowVerdict verdictOf(const std::vector<SettingFigure>& figures, bool higherIsBetter);

// "setting-1 beats setting-2 beyond both intervals", "no setting is better
// than noise here", naming those behind the best beyond noise, or why no
// verdict is possible; names by setting.
std::string verdictWords(const RowVerdict& verdict, const std::vector<std::string>& names);

// A row of the comparison: the serial runs (nbThreads runsFileSerialThreads,
// their times, lower is better) or a team (its speed-ups).
struct ComparisonRow {
    int nbThreads = 0;
    bool serialRow = false;
    std::vector<SettingFigure> figures;  // by setting
    RowVerdict verdict;
};

struct SizeComparison {
    int size = 0;
    std::vector<ComparisonRow> rows;  // the serial row first, then the teams ascending
};

struct BenchmarkComparison {
    std::string name;
    std::string title;
    std::vector<SizeComparison> sizes;
};

// The answer for one benchmark, in one line: which setting gives the best
// speed-up beyond noise, and where, or that none does anywhere, then the
// settings whose speed-up trails the best beyond noise somewhere; then which
// makes the serial runs fastest beyond noise, where one does.
std::string answerOf(const BenchmarkComparison& comparison, const std::vector<std::string>& names);

// A row's figure as text: "1.84 [1.80, 1.90]" for a speed-up, "12.345 ms
// [12.300, 12.400]" for a serial time, "-" where the setting measured none.
std::string settingFigureText(const SettingFigure& figure, bool serialRow);
