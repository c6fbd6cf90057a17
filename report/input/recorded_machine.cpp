/*
 * Reads the environment file of a single run straight into a Machine, in one pass over its lines.
 * Each line is split at its first ": " and handed on by name: the processor count is parsed
 * strictly, the run identifier is kept as it stands, and the binding and detail lines are cleaned
 * of control characters for display. Other names are ignored. Only the processor count is
 * required, which is checked after the last line.
 */
#include "report/input/recorded_machine.h"

#include <algorithm>
#include <charconv>

#include "harness/result_files.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

constexpr const char* processorsName = "processors available";
constexpr const char* runIdName = "run id";

// rfind from position 0 tests the start only: "cache L2" is a detail, "cacheline" is not.
bool isDetail(const std::string& name) {
    return name == "processor model" || name == "cache" || name.rfind("cache ", 0) == 0;
}

// The file's own text, shown again: nothing in it may break the summary's lines.
std::string withoutControls(std::string text) {
    for (char& c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for controls; as
        // unsigned they are kept, so UTF-8 text survives.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return text;
}

int processorCountIn(const std::string& text, const std::string& fileName, int line) {
    int count = 0;
    const char* last = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign. "8 cores" stops before `last`, a number
    // too large for an int sets `error`, and "-2" parses but fails the test against 1.
    const auto [end, error] = std::from_chars(text.data(), last, count);
    if (error != std::errc() || end != last || text.empty() || count < 1) {
        throw InputError(fileName, line,
                         std::string(processorsName) +
                             ": expected a whole number of at least 1, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return count;
}

}  // namespace

std::optional<Machine> readRecordedMachine(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / environmentFileName;
    const std::optional<std::vector<std::string>> found = inputFileLinesIfAny(file);
    if (!found) return std::nullopt;

    const std::string name = file.string();
    const std::vector<std::string>& lines = *found;
    Machine machine;
    machine.environmentFile = file;
    // 0 until the count is found; lines are numbered from 1, so it also serves as the mark for a
    // second one.
    int processorsLine = 0;
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        const std::string& text = lines[line - 1];
        const auto separator = text.find(": ");
        if (separator == std::string::npos || separator == 0) {
            throw InputError(name, line,
                             "expected \"name: value\", found \"" + printableExcerpt(text) + "\"");
        }
        const std::string factName = text.substr(0, separator);
        const std::string value = text.substr(separator + 2);
        if (factName == processorsName) {
            if (processorsLine > 0) {
                throw InputError(name, line,
                                 std::string("a second \"") + processorsName +
                                     "\" line (the first is on line " +
                                     std::to_string(processorsLine) + ")");
            }
            machine.nbProcessors = processorCountIn(value, name, line);
            processorsLine = line;
        } else if (factName == runIdName) {
            // An empty identifier is refused below, so a set runId means that an earlier line gave
            // one.
            if (machine.runId) {
                throw InputError(name, line, std::string("a second \"") + runIdName + "\" line");
            }
            if (value.empty()) throw InputError(name, line, "no run identifier after \"run id: \"");
            machine.runId = value;
        } else if (factName == "binding") {
            machine.binding = withoutControls(value);
        } else if (isDetail(factName)) {
            // The whole line is kept, name included, unlike the binding, of which only the value
            // is.
            machine.details.push_back(withoutControls(text));
        }
    }
    // No single line is to blame, so the line is given as 0.
    if (processorsLine == 0)
        throw InputError(name, 0, std::string("no \"") + processorsName + "\" line");
    return machine;
}

bool holdsSeveralRuns(const std::filesystem::path& directory) {
    const std::optional<std::vector<std::string>> found =
        inputFileLinesIfAny(directory / environmentFileName);
    // An absent file is not an error here and gives false.
    return found && std::find(found->begin(), found->end(), "") != found->end();
}
