#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "benchmarks/study_watcher.h"
#include "harness/benchmark_json.h"
#include "harness/setting_child.h"
#include "programs/progress_line.h"
#include "programs/sweep_command_line.h"

// What omp-speedup-sweep watches of its study: how far it has come (on a
// progress line, when there is a terminal to show it on), every timed run
// for the JSON file when one is asked for, and Ctrl-C, which stops the study
// after the measurement it is in.
class SweepWatcher : public StudyWatcher {
public:
    // progressTo: the terminal for the progress line, or null for none.
    SweepWatcher(const SweepCommand& command, std::FILE* progressTo, bool keepRuns);
    // The same for nbBenchmarks benchmarks of one study each (omp-speedup's
    // fixed study), with no runs kept.
    SweepWatcher(int nbBenchmarks, const Study& study, std::FILE* progressTo);
    // A study that ends in an error leaves no progress line for the error to
    // be written after.
    ~SweepWatcher() override { finish(); }
    SweepWatcher(const SweepWatcher&) = delete;
    SweepWatcher& operator=(const SweepWatcher&) = delete;

    void startBenchmark(const char* name);
    void measured(const FiledMeasurement& measurement) override;
    void unsettled(const FiledMeasurement& measurement) override;
    bool stopRequested() override;
    void beforeConsoleLine() override;
    // Clears the progress line for good.
    void finish();
    // In a process of one setting of a study of settings: every run waits for
    // its turn on the channel, which may also stop the study.
    void takeTurnsOn(TurnChannel* channel) { turns = channel; }

    std::size_t nbMeasured() const { return nbDone; }
    std::size_t nbPlanned() const { return plannedWeights.size(); }
    // The name of the last measurement made ("pi/size:1000/threads:2"), or "".
    const std::string& lastMeasured() const { return lastName; }
    const std::vector<JsonMeasurement>& keptRuns() const { return runs; }
    std::size_t nbUnsettled() const { return nbUnsettledMeasurements; }

private:
    void plan(int nbBenchmarks, const Study& study);
    void showProgress(bool whenDue);
    // "size 2000, team 3" of the measurement under way, from the plan.
    std::string runningText() const;

    using Clock = std::chrono::steady_clock;
    // Each planned measurement's share of the work, in its order: its size,
    // which the time of a run follows roughly.
    std::vector<double> plannedWeights;
    // Each planned measurement's team, in its order: 0 for the serial runs.
    std::vector<int> plannedTeams;
    // A size's measurements take turns, one run each, so no one team runs.
    bool inRounds = false;
    // The largest size from each planned measurement on, to the end.
    std::vector<double> largestFrom;
    double largestDone = 0.0;
    double totalWeight = 0.0;
    double doneWeight = 0.0;
    std::size_t nbDone = 0;
    std::size_t nbUnsettledMeasurements = 0;
    std::string benchmark;
    std::string lastName;
    std::set<std::string> measuredNames;
    bool keepRuns;
    std::vector<JsonMeasurement> runs;  // a revisited measurement in its first place
    std::unique_ptr<ProgressLine> progress;
    TurnChannel* turns = nullptr;
    Clock::time_point start;
    Clock::time_point lastShown;
};
