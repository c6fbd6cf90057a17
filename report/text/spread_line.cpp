#include "report/text/spread_line.h"

#include "harness/printable_text.h"

std::string spreadLineOf(const std::vector<int>& nbRunsOfEach, std::size_t nbMeasurements,
                         const std::optional<std::filesystem::path>& runsFile,
                         bool writtenWithMeans, const char* runsFileName) {
    if (!runsFile) return std::string("spread: not shown (no ") + runsFileName + ")";
    if (nbRunsOfEach.empty())
        return "spread: not shown (no runs of it in " + escapedControls(runsFile->string()) + ")";
    bool sameCount = true;
    for (const int nbRuns : nbRunsOfEach) sameCount = sameCount && nbRuns == nbRunsOfEach.front();
    const std::string figures = writtenWithMeans
                                    ? "; rows are their means, over one serial run per size"
                                    : "; rows are their medians";
    if (sameCount && nbRunsOfEach.size() == nbMeasurements) {
        return "spread: " + std::to_string(nbRunsOfEach.front()) + " runs per measurement from " +
               escapedControls(runsFile->string()) + figures;
    }
    return "spread: from " + escapedControls(runsFile->string()) + ", for " +
           std::to_string(nbRunsOfEach.size()) + " of the " + std::to_string(nbMeasurements) +
           " measurements" + figures;
}
