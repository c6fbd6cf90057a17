/*
 * Builds the line that says how many runs stand behind a study's rows. It goes from the least
 * known to the most: no runs file, no runs in it, runs for some measurements, runs for all of
 * them.
 */
#include "report/text/spread_line.h"

#include <algorithm>

#include "harness/printable_text.h"

std::string spreadLineOf(const std::vector<int>& nbRunsOfEach, std::size_t nbMeasurements,
                         const std::optional<std::filesystem::path>& runsFile,
                         bool writtenWithMeans, const char* runsFileName) {
    if (!runsFile) return std::string("spread: not shown (no ") + runsFileName + ")";
    if (nbRunsOfEach.empty())
        return "spread: not shown (no runs of it in " + escapedControls(runsFile->string()) + ")";
    int fewestRuns = nbRunsOfEach.front();
    int mostRuns = nbRunsOfEach.front();
    for (const int nbRuns : nbRunsOfEach) {
        fewestRuns = std::min(fewestRuns, nbRuns);
        mostRuns = std::max(mostRuns, nbRuns);
    }
    const std::string figures = writtenWithMeans
                                    ? "; rows are their means, over one serial run per size"
                                    : "; rows are their medians";
    // Run counts are quoted only when each measurement has one. Counts of 5, 5 and 7 for 3
    // measurements read "5 to 7 runs per measurement"; for 4 measurements the line says "for 3 of
    // the 4 measurements" and leaves the counts out.
    if (nbRunsOfEach.size() == nbMeasurements) {
        // A measurement that took more runs to settle has more than the first.
        const std::string counts =
            fewestRuns == mostRuns ? std::to_string(fewestRuns)
                                   : std::to_string(fewestRuns) + " to " + std::to_string(mostRuns);
        return "spread: " + counts + " runs per measurement from " +
               escapedControls(runsFile->string()) + figures;
    }
    return "spread: from " + escapedControls(runsFile->string()) + ", for " +
           std::to_string(nbRunsOfEach.size()) + " of the " + std::to_string(nbMeasurements) +
           " measurements" + figures;
}
