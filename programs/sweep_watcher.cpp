/*
 * Tracks a study against a plan laid out before it starts, with one entry per benchmark, size and
 * team, weighted by size. Each new measurement filed moves one place along the plan, and the
 * progress line is drawn from that place and the time elapsed. Between runs, stopRequested lets an
 * interrupt or the turn channel end the study and redraws the line when it is due. Position alone
 * says which size and team is under way, so measurements have to be filed in the plan's order.
 */
#include "programs/sweep_watcher.h"

#include <algorithm>

#include "harness/interrupt_request.h"

namespace {

// Between runs the line is redrawn at most this often, so that the elapsed
// time moves during a long measurement at a cost no run notices.
constexpr std::chrono::seconds redrawInterval{1};

}  // namespace

SweepWatcher::SweepWatcher(const SweepCommand& command, std::FILE* progressTo, bool keepRuns)
    : keepRuns(keepRuns), start(Clock::now()), lastShown(start) {
    plan((command.vector ? 1 : 0) + (command.pi ? 1 : 0) + (command.command ? 1 : 0) +
             static_cast<int>(command.kernels.size()),
         command.study);
    if (progressTo != nullptr) progress = std::make_unique<ProgressLine>(progressTo);
}

SweepWatcher::SweepWatcher(int nbBenchmarks, const Study& study, std::FILE* progressTo)
    : keepRuns(false), start(Clock::now()), lastShown(start) {
    plan(nbBenchmarks, study);
    if (progressTo != nullptr) progress = std::make_unique<ProgressLine>(progressTo);
}

// With one benchmark, sizes 1000 and 2000 and teams 2 and 4, this plans six entries: weights 1000
// three times, then 2000 three times, teams 0, 2, 4, 0, 2, 4, and a total weight of 9000.
void SweepWatcher::plan(int nbBenchmarks, const Study& study) {
    inRounds = study.inRounds;
    for (int b = 0; b < nbBenchmarks; ++b) {
        for (const int size : study.sizes) {
            // The serial runs, then one measurement per team.
            for (std::size_t m = 0; m <= study.teamSizes.size(); ++m) {
                plannedWeights.push_back(size);
                plannedTeams.push_back(m == 0 ? 0 : study.teamSizes[m - 1]);
                totalWeight += size;
            }
        }
    }
    // Filled from the back, so each entry is the larger of its own weight and the one after it.
    // The extra last entry stays 0 and gives showProgress something to read once the plan is used
    // up.
    largestFrom.assign(plannedWeights.size() + 1, 0.0);
    for (std::size_t i = plannedWeights.size(); i-- > 0;)
        largestFrom[i] = std::max(plannedWeights[i], largestFrom[i + 1]);
}

void SweepWatcher::startBenchmark(const char* name) {
    benchmark = name;
    showProgress(false);
}

namespace {

// Returns end() when nothing matches, as when no runs are kept; unsettled tests for that before it
// writes.
std::vector<JsonMeasurement>::iterator keptMeasurement(std::vector<JsonMeasurement>& kept,
                                                       const FiledMeasurement& measurement) {
    return std::find_if(kept.begin(), kept.end(), [&](const JsonMeasurement& earlier) {
        return earlier.benchmark == measurement.benchmark && earlier.size == measurement.size &&
               earlier.nbThreads == measurement.nbThreads;
    });
}

}  // namespace

// A revisit comes after every planned measurement: it adds no weight, so the
// estimate of the time left, which has reached zero by then, stays there.
void SweepWatcher::measured(const FiledMeasurement& measurement) {
    JsonMeasurement kept{measurement.benchmark, measurement.size, measurement.nbThreads, {}};
    lastName = jsonMeasurementName(kept);
    // The insert fails when the name was filed before, which is what marks a revisit.
    const bool revisited = !measuredNames.insert(lastName).second;
    if (!revisited) {
        // A measurement beyond the plan still counts as done but has no weight to read.
        if (nbDone < plannedWeights.size()) {
            doneWeight += plannedWeights[nbDone];
            largestDone = std::max(largestDone, plannedWeights[nbDone]);
        }
        ++nbDone;
    }
    if (keepRuns) {
        if (revisited) {
            // The entry exists because the first filing added it; the new runs replace the old
            // ones instead of joining them.
            keptMeasurement(runs, measurement)->runs = measurement.runs;
        } else {
            kept.runs = measurement.runs;
            runs.push_back(std::move(kept));
        }
    }
    showProgress(false);
}

void SweepWatcher::unsettled(const FiledMeasurement& measurement) {
    ++nbUnsettledMeasurements;
    const auto kept = keptMeasurement(runs, measurement);
    if (kept != runs.end()) kept->unsettled = true;
}

bool SweepWatcher::stopRequested() {
    // Asked before the turn, so that an interrupted process does not wait on the channel first.
    if (interruptRequested()) return true;
    // How many measurements are filed keeps the settings in step: the study
    // lets none run ahead of the others, measurement by measurement.
    if (turns != nullptr && !turns->takeTurn(static_cast<long long>(nbDone))) return true;
    showProgress(true);
    return false;
}

void SweepWatcher::beforeConsoleLine() {
    if (progress) progress->clear();
}

void SweepWatcher::finish() {
    // Clears the line while the object still exists. A second call, such as the destructor's after
    // an explicit finish, finds no line and does nothing.
    beforeConsoleLine();
    progress.reset();
}

void SweepWatcher::showProgress(bool whenDue) {
    if (!progress) return;
    const Clock::time_point now = Clock::now();
    // Forced draws also reset the clock: after one at 10.0 s, a call at 10.4 s draws nothing and
    // one at 11.0 s does.
    if (whenDue && now - lastShown < redrawInterval) return;
    lastShown = now;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double secondsLeft =
        estimatedSecondsLeft(elapsed, doneWeight, totalWeight, largestDone,
                             largestFrom[std::min(nbDone, plannedWeights.size())]);
    const std::string running = runningText();
    const std::string what = running.empty() ? benchmark : benchmark + " " + running + ":";
    progress->show(progressText(what.c_str(), nbDone, plannedWeights.size(), elapsed, secondsLeft));
}

std::string SweepWatcher::runningText() const {
    // Past the end of the plan there is no entry to describe, so the line shows the benchmark's
    // name alone.
    if (nbDone >= plannedWeights.size()) return "";
    const std::string size =
        "size " + std::to_string(static_cast<long long>(plannedWeights[nbDone]));
    if (inRounds) return size + ", serial and teams in turn";
    const int team = plannedTeams[nbDone];
    return size + (team == 0 ? ", serial" : ", team " + std::to_string(team));
}
