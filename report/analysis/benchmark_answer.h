#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/figure_intervals.h"
#include "report/analysis/speedup_analysis.h"
#include "report/input/recorded_conditions.h"

// Kept to declarations here: the page is already as many includes deep as
// the report's stages allow.
struct FaultyMeasurement;
struct LimitContext;

// The answer to "how much faster, and what stops it going faster", one per
// benchmark: the best speed-up among the measurements that may be quoted
// (quotableMeasurements: settled, undisturbed, not stalled, not above the
// ideal, at every size), its interval, its team and size, and the limit that
// binds that team in words.
struct BenchmarkAnswer {
    // Nothing when no measurement may be quoted.
    std::optional<SizeSummary> best;
    ShownFigure speedUp;
    // The limit that binds the best team, in the words of the size's row
    // ("processors: ..."); empty when the team reaches its ideal.
    std::string limit;
    // The team at its ideal: how far it reached.
    std::string reached;
    // Why there is no answer, in the reading's words; empty with one.
    std::string noAnswer;
};

BenchmarkAnswer answerOf(const BenchmarkResults& results, const Machine& machine,
                         const LimitContext& limits,
                         const std::vector<FaultyMeasurement>& faults);

// "1.93x faster [1.85, 2.01] with 2 threads, at size 1000000; what limits
// it: processors: ..." as plain text; the reason when there is no answer.
std::string answerWords(const BenchmarkAnswer& answer);
