/*
 * Turns the text files of a settings study into records and stops with an InputError at the first
 * row that contradicts itself or an earlier one. Placement rows are gathered into one record per
 * loop as they are read, checked against the rows before them, and sorted by thread once the file
 * is at its end. Rows of waits stand alone, one per team size asked. A file that is absent leaves
 * its map empty, so a caller gets either checked records or an exception.
 */
#include "report/input/settings_study.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "harness/result_formats.h"
#include "harness/study_axes.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

// "0 1 3", ascending, each once: how the placement file lists processors.
std::vector<int> processorListField(const std::filesystem::path& file, const CsvRow& row,
                                    const std::string& column) {
    const std::string& text = row.field(column);
    std::vector<int> processors;
    std::size_t start = 0;
    while (start < text.size()) {
        // After the last blank find returns npos, which min turns into the end of the text, so the
        // last word is cut like the others: in "0 1 3" the words start at 0, 2 and 4. An empty
        // text never enters the loop and gives an empty list.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        // Nine digits at most keep std::stoi within an int. Two blanks in a row make an empty
        // word, which is refused here.
        bool digits = !word.empty() && word.size() <= 9;
        for (const char c : word) digits = digits && c >= '0' && c <= '9';
        // std::stoi is reached only once the word is known to be digits, so it cannot throw. The
        // <= refuses a repeat as well as a step back: "0 3 3" fails at its third word.
        if (!digits || (!processors.empty() && std::stoi(word) <= processors.back())) {
            throw InputError(file.string(), row.line,
                             row.fieldName(column) +
                                 ": expected processor numbers, ascending, separated by blanks, "
                                 "found \"" +
                                 printableExcerpt(text) + "\"");
        }
        processors.push_back(std::stoi(word));
        start = end + 1;
    }
    return processors;
}

}  // namespace

std::optional<SettingsIndex> readSettingsIndexIfAny(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / settingsIndexFileName;
    const std::optional<std::vector<std::string>> lines = inputFileLinesIfAny(file);
    if (!lines) return std::nullopt;
    // The parser is given only the lines and cannot know the file's name, so its message is
    // wrapped in an error that has it. The reading above stays outside the try and its errors pass
    // unchanged.
    try {
        return parseSettingsIndex(*lines);
    } catch (const std::runtime_error& error) {
        throw InputError(file.string(), 0, error.what());
    }
}

SettingRecords readSettingRecords(const std::filesystem::path& directory) {
    SettingRecords records;
    const std::filesystem::path placementFile = directory / placementFileFormat.fileName;
    const std::string placementName = placementFile.string();
    std::map<PlacementKey, std::set<int>> threadsSeen;
    readCsvRowsIfAny(placementFile, placementFileFormat, [&](const CsvRow& row) {
        const std::string& benchmark = row.field("benchmark");
        if (benchmark.empty()) {
            throw InputError(placementName, row.line, row.fieldName("benchmark") + ": empty");
        }
        const int size = wholeNumberAtLeast(placementFile, row, "size", 1);
        const int nbThreads = wholeNumberAtLeast(placementFile, row, "nbThreads", 1);
        const int granted = wholeNumberAtLeast(placementFile, row, "grantedThreads", 1);
        const int thread = wholeNumberAtLeast(placementFile, row, "thread", 0);
        // Threads count from 0, so a team of 4 has threads 0 to 3.
        if (thread >= granted) {
            throw InputError(placementName, row.line,
                             row.fieldName("thread") + ": thread " + std::to_string(thread) +
                                 " of a team of " + std::to_string(granted));
        }
        const PlacementKey key{benchmark, size, nbThreads};
        PlacementRecord& record = records.placements[key];
        // The first row of a loop finds a new record without threads and sets the team; the later
        // rows must agree with it.
        if (!record.threads.empty() && record.nbThreads != granted) {
            throw InputError(placementName, row.line,
                             row.fieldName("grantedThreads") +
                                 ": another team than the earlier rows of this loop");
        }
        // insert reports false for a number already in the loop's set. The key holds the team
        // asked, so thread 0 may appear again under another team or size.
        if (!threadsSeen[key].insert(thread).second) {
            throw InputError(placementName, row.line,
                             row.fieldName("thread") + ": thread " + std::to_string(thread) +
                                 " a second time for this loop");
        }
        record.nbThreads = granted;
        ThreadPlacement placement;
        placement.thread = thread;
        placement.nbIterations = wholeNumberAtLeast(placementFile, row, "iterations", 0);
        placement.nbRanges = wholeNumberAtLeast(placementFile, row, "ranges", 0);
        // -1 is accepted for a thread that ran no iteration and so has no first one.
        placement.firstIteration = wholeNumberAtLeast(placementFile, row, "firstIteration", -1);
        placement.place = wholeNumberAtLeast(placementFile, row, "place", -1);
        // A range holds at least one iteration, and a first iteration exists exactly when there
        // are iterations. 10 iterations in 3 ranges from 0 pass; 2 in 3 ranges fail, and so do 0
        // iterations with a first iteration of 0.
        if (placement.nbRanges > placement.nbIterations ||
            (placement.nbIterations > 0) != (placement.firstIteration >= 0)) {
            throw InputError(placementName, row.line,
                             "iterations, ranges and firstIteration do not fit together: " +
                                 std::to_string(placement.nbIterations) + " iterations in " +
                                 std::to_string(placement.nbRanges) + " ranges from " +
                                 std::to_string(placement.firstIteration));
        }
        placement.processors = processorListField(placementFile, row, "processors");
        placement.allowedProcessors = processorListField(placementFile, row, "allowedProcessors");
        record.threads.push_back(placement);
    });
    // Sorting waits until the whole file is read, because rows may come in any order. A record can
    // hold fewer threads than nbThreads, so look a thread up by its number, not by its position.
    for (auto& [key, record] : records.placements) {
        std::sort(
            record.threads.begin(), record.threads.end(),
            [](const ThreadPlacement& a, const ThreadPlacement& b) { return a.thread < b.thread; });
    }

    const std::filesystem::path waitsFile = directory / waitsFileFormat.fileName;
    readCsvRowsIfAny(waitsFile, waitsFileFormat, [&](const CsvRow& row) {
        // The team asked is the key and the team granted goes into the record: 8 asked and 4
        // granted is filed under 8 with nbThreads 4. Two sizes granted the same team thus keep
        // separate records.
        const int nbThreads = wholeNumberAtLeast(waitsFile, row, "nbThreads", 1);
        WaitRecord record;
        record.nbThreads = wholeNumberAtLeast(waitsFile, row, "grantedThreads", 1);
        record.idleSeconds = boundedNumberField(waitsFile, row, "idleSeconds", 3600,
                                                "the master sleeps for moments, not hours");
        record.cpuSeconds = finiteNumberField(waitsFile, row, "processorSeconds");
        if (!records.waits.emplace(nbThreads, record).second) {
            throw InputError(waitsFile.string(), row.line,
                             row.fieldName("nbThreads") + ": a second row for a team of " +
                                 std::to_string(nbThreads));
        }
    });
    return records;
}

std::string settingName(const SettingResults& setting) {
    const std::string text = settingText(setting.setting);
    return text.empty() ? setting.directory : text;
}
