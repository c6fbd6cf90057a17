/*
 * Measures a user's command by handing the sweep two objects of its own. CommandRun starts one
 * process per run and keeps how each successful one ended; CommandRecorder takes those ends, puts
 * their processor figures into the sweep's timed runs and passes the result on to a RunRecorder.
 * The two share CommandRun's list, so runs must be filed before later ones are added to its tail.
 * A run that does not succeed throws out of the sweep.
 */
#include "benchmarks/command_benchmark.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <utility>

#include "benchmarks/run_recorder.h"
#include "harness/command_process.h"
#include "harness/command_words.h"
#include "harness/interrupt_request.h"
#include "harness/result_files.h"
#include "harness/stopwatch.h"

std::string commandFileName(const CommandStudyPlan& plan) { return "out_" + plan.name + ".csv"; }

namespace {

// The serial baseline runs with OMP_NUM_THREADS=1 rather than unset: unset,
// the runtime takes a thread per processor, which is a parallel run.
constexpr int serialTeam = 1;

// Completes the sentence that runWith begins, so each case starts with a verb and has no full
// stop. The time limit matters to timedOut alone.
std::string howItEnded(const CommandEnd& end, double timeoutSeconds) {
    switch (end.kind) {
        case CommandEnd::Kind::exited:
            return "exited with status " + std::to_string(end.value);
        case CommandEnd::Kind::signalled:
            return "was killed by signal " + std::to_string(end.value) + " (" +
                   signalDescription(end.value) + ")";
        case CommandEnd::Kind::stopped:
            return "was stopped by signal " + std::to_string(end.value) + " (" +
                   signalDescription(end.value) +
                   "), which waits for someone to continue it, and was ended with its process "
                   "group";
        case CommandEnd::Kind::timedOut: {
            // %g keeps the limit short: 2.5 prints as "2.5", where std::to_string would give
            // "2.500000".
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", timeoutSeconds);
            return std::string("ran past the --timeout of ") + limit +
                   " s and was ended with its process group";
        }
        case CommandEnd::Kind::interrupted:
            return "was ended by " + interruptCause();
    }
    return "";
}

class CommandRun {
public:
    // The plan is kept by reference and must outlive this object.
    explicit CommandRun(const CommandStudyPlan& plan)
        : plan(plan), process(plan.outputFile, plan.timeoutSeconds, plan.workingDirectory) {}

    // The words are rebuilt from the plan at each size, so its {size} marks remain for the next
    // one.
    void prepare(int size) {
        this->size = size;
        process.setWords(withSize(plan.words, size));
    }
    // Nothing to undo: each run is a new process.
    void resetRun() {}
    void beginCell(int) {}

    // The flag changes only the wording of a failure: a team of 1 runs with the same
    // OMP_NUM_THREADS=1.
    void runSerial() { runWith(serialTeam, true); }

    // The team inside the command cannot be seen from here: the row stands
    // for the team it was asked to form.
    int runParallel(int nbThreads) {
        runWith(nbThreads, false);
        return nbThreads;
    }

    void finishCell(const Cell& cell) {
        const CellFigures& figures = cell.figures;
        appendVectorRow(commandFileName(plan).c_str(), cell.nbThreads, cell.size,
                        figures.executionTime, figures.speedUp, figures.efficacity,
                        figures.realEfficacity);
    }

    void release() {}

    // What the system counted for the last `count` runs, oldest first: the
    // command's processor time and involuntary switches, not the study's.
    std::vector<CommandEnd> lastEnds(std::size_t count) const {
        // With six ends kept, one untimed and five timed, a count of 5 skips the first. A count
        // above the number kept would point before the beginning of the vector.
        return {ends.end() - static_cast<std::ptrdiff_t>(count), ends.end()};
    }
    void forgetEnds() { ends.clear(); }

private:
    // Returns only after a success, so ends holds no failed run and its tail lines up with the
    // sweep's timed runs.
    void runWith(int nbThreads, bool serial) {
        const CommandEnd end = process.run(nbThreads);
        if (end.succeeded()) {
            ends.push_back(end);
            return;
        }
        // For example: the command "./a" (team of 4, OMP_NUM_THREADS=4, size 1000) exited with
        // status 2.
        const std::string what =
            "the command \"" + plan.text + "\" (" +
            (serial ? std::string("serial runs") : "team of " + std::to_string(nbThreads)) +
            ", OMP_NUM_THREADS=" + std::to_string(nbThreads) + ", size " + std::to_string(size) +
            ") " + howItEnded(end, plan.timeoutSeconds);
        // An interruption has its own type, so that a caller can tell it from a command that
        // failed.
        if (end.kind == CommandEnd::Kind::interrupted) throw CommandInterrupted(what);
        throw CommandFailed(what);
    }

    const CommandStudyPlan& plan;
    CommandProcess process;
    int size = 0;
    // Successful runs since the last forgetEnds(), untimed ones included.
    std::vector<CommandEnd> ends;
};

// Files the runs as RunRecorder does, with the command's own processor time
// and switches in place of the study's, which only waited.
class CommandRecorder {
public:
    CommandRecorder(CommandRun& command, const char* name, const char* programName,
                    StudyWatcher* watcher)
        : command(command), recorder(name, programName, watcher) {}

    // Serial runs are kept under team 0, apart from those of a team of 1.
    void serialRuns(int size, const CellRuns& runs, std::size_t nbFiled) {
        recorder.serialRuns(size, withCommandFigures(size, 0, runs, nbFiled), nbFiled);
    }
    void parallelRuns(int size, int nbThreads, const CellRuns& runs, std::size_t nbFiled) {
        recorder.parallelRuns(size, nbThreads, withCommandFigures(size, nbThreads, runs, nbFiled),
                              nbFiled);
    }
    void unsettled(int size, int nbThreads, const CellRuns& runs, const SettlingRule& rule) {
        // find rather than [], which would insert an empty entry and lose the fallback to the runs
        // as given.
        const auto kept = figured.find({size, nbThreads});
        recorder.unsettled(size, nbThreads, kept == figured.end() ? runs : kept->second, rule);
    }
    bool stopRequested() { return recorder.stopRequested(); }

private:
    // The runs after nbFiled are the command's last runs, all timed: the
    // untimed one came before them.
    const CellRuns& withCommandFigures(int size, int nbThreads, const CellRuns& runs,
                                       std::size_t nbFiled) {
        // A reference into a std::map stays valid when other cells are inserted, so it can be
        // returned.
        CellRuns& kept = figured[{size, nbThreads}];
        // Keeps the runs already filed with their figures and drops the rest; with nbFiled at 0
        // the cell starts afresh. With 8 runs of which 5 are filed, three ends are fetched and
        // runs[5] takes ends[0].
        kept.resize(nbFiled);
        const std::vector<CommandEnd> ends = command.lastEnds(runs.size() - nbFiled);
        for (std::size_t i = nbFiled; i < runs.size(); ++i) {
            // A copy, so that whatever else the sweep measured for the run is kept and only the
            // two process figures change.
            TimedRun run = runs[i];
            run.cpuSeconds = ends[i - nbFiled].cpuSeconds;
            run.involuntarySwitches = ends[i - nbFiled].involuntarySwitches;
            kept.push_back(run);
        }
        // The ends are copied by now; clearing them keeps the list from growing over the study.
        command.forgetEnds();
        return kept;
    }

    CommandRun& command;
    RunRecorder recorder;
    std::map<std::pair<int, int>, CellRuns> figured;
};

}  // namespace

bool runCommandBenchmark(const CommandStudyPlan& plan, const Study& study, const char* programName,
                         StudyWatcher* watcher) {
    Stopwatch timer;
    // Declared before the recorder, which holds a reference to it.
    CommandRun benchmark(plan);
    CommandRecorder recorder(benchmark, plan.name.c_str(), programName, watcher);
    return runSweep(benchmark, timer, recorder, study);
}
