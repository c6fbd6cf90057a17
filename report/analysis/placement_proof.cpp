/*
 * Turns what loops and waiting threads did under each setting into text, and counts what each axis
 * value changed against the axis's first. valueEffects does the comparing: it pairs a setting with
 * its partner from atFirstValue, matches their records by key and fills one ValueEffect per later
 * value. effectWords then words one such effect and relies on how valueEffects filled it, above
 * all on both busy figures being set whenever a wait differs. placementLine and waitLine describe
 * a single record and take no part in the comparison.
 */
#include "report/analysis/placement_proof.h"

#include <algorithm>
#include <cmath>

#include "harness/text_format.h"

namespace {

// An empty list prints as "?", so the line never shows a blank where processors belong.
std::string processorsText(const std::vector<int>& processors) {
    if (processors.empty()) return "?";
    std::string text;
    for (const int processor : processors)
        text += (text.empty() ? "" : " ") + std::to_string(processor);
    return text;
}

std::string countOf(int count, int total, const char* what) {
    return std::to_string(count) + " of " + std::to_string(total) + " " + what;
}

// The setting that differs from `setting` in axis `axis` alone, taking the
// axis's first value there.
const SettingResults* atFirstValue(const std::vector<SettingResults>& settings,
                                   const SettingResults& setting, std::size_t axis,
                                   const std::string& firstValue) {
    for (const SettingResults& other : settings) {
        const auto& a = setting.setting.variables;
        const auto& b = other.setting.variables;
        // Entries are matched by position, so a setting with another number of variables has no
        // counterpart; skipping it also keeps b[i] in range.
        if (a.size() != b.size()) continue;
        bool same = true;
        // On the chosen axis only the value is tested, against firstValue; at the other positions
        // the whole entry must match. For the setting (dynamic, close), axis 0 and first value
        // static, (static, close) is taken, while (static, spread) fails at i = 1.
        for (std::size_t i = 0; i < a.size() && same; ++i)
            same = i == axis ? b[i].second == firstValue : b[i] == a[i];
        if (same) return &other;
    }
    // Null means that no setting has this combination, and the caller then leaves the pair out. A
    // pointer returned above points into `settings`, so it lasts only as long as that vector is
    // unchanged.
    return nullptr;
}

}  // namespace

std::string placementLine(const PlacementRecord& record) {
    std::string line;
    for (const ThreadPlacement& thread : record.threads) {
        line += (line.empty() ? "" : "; ") + std::string("thread ") +
                std::to_string(thread.thread) + ": " + std::to_string(thread.nbIterations) +
                " iterations";
        // A thread that got no iterations has no first one to name, so its text goes straight on
        // from "0 iterations" to the place.
        if (thread.nbIterations > 0) {
            line += " in " + std::to_string(thread.nbRanges) +
                    (thread.nbRanges == 1 ? " range" : " ranges") + " from " +
                    std::to_string(thread.firstIteration);
        }
        // Place 0 is a real place; only a negative number means none.
        line += thread.place < 0 ? ", no place" : ", place " + std::to_string(thread.place);
        line += ", on " + processorsText(thread.processors) + " (allowed " +
                processorsText(thread.allowedProcessors) + ")";
    }
    return line;
}

std::string waitLine(const WaitRecord& record) {
    const double busy = busyWaitingThreads(record);
    // A negative count stands for unknown, and valueEffects tests for it in the same way.
    if (busy < 0) return "waiting threads busy: unknown";
    // One thread of the team is not counted as waiting, so a team of 4 reads "of 3"; the max keeps
    // a record of 0 threads from reading "of -1".
    return "waiting threads busy " + printed("%.2f", busy) + " of " +
           std::to_string(std::max(0, record.nbThreads - 1));
}

std::vector<ValueEffect> valueEffects(const StudyAxes& axes,
                                      const std::vector<SettingResults>& settings) {
    std::vector<ValueEffect> effects;
    for (std::size_t axis = 0; axis < axes.size(); ++axis) {
        // Each axis must hold at least one value, since front() of an empty vector is undefined.
        const std::string& firstValue = axes[axis].values.front();
        // Starts at 1 because value 0 is the baseline; an axis with a single value yields no
        // effect.
        for (std::size_t v = 1; v < axes[axis].values.size(); ++v) {
            ValueEffect effect;
            effect.variable = axes[axis].variable;
            effect.value = axes[axis].values[v];
            effect.firstValue = firstValue;
            for (const SettingResults& setting : settings) {
                // The size test has to come first, as it guards the index by axis that follows.
                if (setting.setting.variables.size() != axes.size() ||
                    setting.setting.variables[axis].second != effect.value || !setting.records)
                    continue;
                const SettingResults* first = atFirstValue(settings, setting, axis, firstValue);
                if (first == nullptr || !first->records) continue;
                // A count of 0 never overwrites a known one; among several known counts the last
                // pair's stays.
                if (setting.machine.nbProcessors > 0)
                    effect.nbProcessors = setting.machine.nbProcessors;
                // Only loops recorded under both settings are counted, so neither nbSharesDiffer
                // nor nbPlacesDiffer can exceed nbLoopsCompared.
                for (const auto& [key, record] : setting.records->placements) {
                    const auto other = first->records->placements.find(key);
                    if (other == first->records->placements.end()) continue;
                    ++effect.nbLoopsCompared;
                    effect.largestTeam =
                        std::max({effect.largestTeam, record.nbThreads, other->second.nbThreads});
                    if (sharesDiffer(other->second, record)) ++effect.nbSharesDiffer;
                    if (placesDiffer(other->second, record)) ++effect.nbPlacesDiffer;
                }
                for (const auto& [nbThreads, record] : setting.records->waits) {
                    const auto other = first->records->waits.find(nbThreads);
                    if (other == first->records->waits.end()) continue;
                    const double busy = busyWaitingThreads(record);
                    const double busyFirst = busyWaitingThreads(other->second);
                    // Pairs with an unknown wait drop out before the count, so nbWaitsCompared
                    // covers known figures only.
                    if (busy < 0 || busyFirst < 0) continue;
                    ++effect.nbWaitsCompared;
                    // The distance counts in either direction and the threshold itself is
                    // included: 0.98 against 0.01 is 0.97 apart and differs, 1.2 against 0.9 does
                    // not.
                    if (std::fabs(busy - busyFirst) >= busyThreadsApart) ++effect.nbWaitsDiffer;
                    // Both figures are set together for each pair compared, differing or not, so
                    // the last pair's remain and a nonzero nbWaitsDiffer implies that both are
                    // present.
                    effect.busyUnderValue = busy;
                    effect.busyUnderFirst = busyFirst;
                }
            }
            // Added even when no pair was found; the counts are then zero and effectWords says
            // there is no record.
            effects.push_back(effect);
        }
    }
    return effects;
}

std::string effectWords(const ValueEffect& effect) {
    const std::string& value = effect.value;
    const std::string& first = effect.firstValue;
    if (effect.nbLoopsCompared == 0 && effect.nbWaitsCompared == 0) {
        return effect.variable + "=" + value + ": no record of where threads ran or how teams " +
               "waited to set against " + first;
    }
    std::vector<std::string> changes;
    if (effect.nbSharesDiffer > 0) {
        changes.push_back("dealt the iterations differently from " + first + " in " +
                          countOf(effect.nbSharesDiffer, effect.nbLoopsCompared, "loops"));
    }
    if (effect.nbPlacesDiffer > 0) {
        changes.push_back("placed the threads differently from " + first + " in " +
                          countOf(effect.nbPlacesDiffer, effect.nbLoopsCompared, "loops"));
    }
    if (effect.nbWaitsDiffer > 0) {
        // Dereferencing both optionals relies on valueEffects having set them before it could
        // raise nbWaitsDiffer.
        changes.push_back("left " + printed("%.2f", *effect.busyUnderValue) +
                          " waiting threads busy where " + first + " left " +
                          printed("%.2f", *effect.busyUnderFirst) + " (" +
                          countOf(effect.nbWaitsDiffer, effect.nbWaitsCompared, "teams") + ")");
    }
    std::string words = effect.variable + "=" + value + " ";
    if (!changes.empty()) {
        // Joins the parts as "a", "a and b" or "a, b and c".
        for (std::size_t i = 0; i < changes.size(); ++i)
            words += (i == 0 ? "" : i + 1 == changes.size() ? " and " : ", ") + changes[i];
        return words;
    }
    // Reached only with all three difference counts at zero, so the compared count serves as both
    // numbers, as in "4 of 4 loops". One kind may still read "0 of 0", because the early return
    // needs both kinds to be missing.
    words += "changed nothing recorded against " + first + ": the same shares and places in " +
             countOf(effect.nbLoopsCompared, effect.nbLoopsCompared, "loops") +
             ", the same wait in " +
             countOf(effect.nbWaitsCompared, effect.nbWaitsCompared, "teams");
    const bool closeAndSpread =
        (value == "close" && first == "spread") || (value == "spread" && first == "close");
    if (closeAndSpread && effect.nbProcessors > 0 && effect.largestTeam <= effect.nbProcessors) {
        words += "; with no more threads than its " + std::to_string(effect.nbProcessors) +
                 " processors, close and spread place a team alike";
    }
    return words;
}
