/*
 * Checks the result files that runs leave behind and reports through gtest in the calling test.
 * One group of checks looks at the form of each row; another walks a runs file in step with the
 * fixed study's loops.
 */
#include "tests/support/result_file_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "tests/support/csv_lines.h"

std::size_t lineCount(const std::filesystem::path& file) {
    std::error_code missing;
    // With an error_code, exists() does not throw, and a file that cannot be examined counts as
    // having no lines.
    if (!std::filesystem::exists(file, missing)) return 0;
    return readLines(file).size();
}

void expectWholeRows(const std::filesystem::path& file, std::size_t nbFields) {
    SCOPED_TRACE(file.filename().string());
    if (!std::filesystem::exists(file)) return;
    const std::string content = readFile(file);
    if (content.empty()) return;
    EXPECT_EQ(content.back(), '\n') << "the file ends in the middle of a line";
    const auto lines = splitLines(content);
    EXPECT_EQ(splitFields(lines[0]).size(), nbFields) << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = splitFields(lines[i]);
        // A failed ASSERT leaves this function but not the calling test.
        ASSERT_EQ(fields.size(), nbFields) << "line " << i + 1 << ": " << lines[i];
        // The runs files name their benchmark first and their run in the
        // seventh field (out_runs.csv) or last (out_mpi_runs.csv).
        const bool singleRuns = file.filename() == "out_runs.csv";
        const bool runs = singleRuns || file.filename() == "out_mpi_runs.csv";
        const std::size_t runIdField = singleRuns ? 6 : fields.size() - 1;
        // In out_runs.csv this checks fields 1 to 5, 7 and 8; in files without runs, every field.
        for (std::size_t f = runs ? 1 : 0; f < fields.size(); ++f) {
            if (runs && f == runIdField) continue;
            char* end = nullptr;
            // A number must use up the whole field: "1.5x" leaves end at the x. An empty field
            // also leaves end at '\0', hence the separate test for it.
            std::strtod(fields[f].c_str(), &end);
            EXPECT_TRUE(!fields[f].empty() && *end == '\0') << "line " << i + 1 << ": " << lines[i];
        }
    }
}

void expectWholeRowsInAllFiles(const std::filesystem::path& directory) {
    expectWholeRows(directory / "out_vector.csv", 6);
    expectWholeRows(directory / "out_pi.csv", 7);
    expectWholeRows(directory / "out_runs.csv", 9);
}

std::size_t expectFixedStudyRuns(const std::filesystem::path& runsFile, int maxRuns) {
    const auto lines = readLines(runsFile);
    // Starts after the header and is never reset, so the rows must follow the order of the loops.
    // The 180 combinations need at least 5 rows each, 900 in all.
    std::size_t line = 1;
    for (const char* benchmark : {"vector", "pi"}) {
        for (int size = 100000; size <= 1000000; size += 100000) {
            for (int nbThreads = 1; nbThreads <= 9; ++nbThreads) {
                SCOPED_TRACE(std::string(benchmark) + " " + std::to_string(size) + " x " +
                             std::to_string(nbThreads));
                int nbRuns = 0;
                while (line < lines.size()) {
                    const auto fields = splitFields(lines[line]);
                    // The row that ends one combination stays current for the next.
                    if (fields.size() < 4 || fields[0] != benchmark ||
                        std::stoi(fields[1]) != size || std::stoi(fields[2]) != nbThreads)
                        break;
                    EXPECT_EQ(std::stoi(fields[3]), nbRuns + 1) << "line " << line + 1;
                    ++nbRuns;
                    ++line;
                }
                EXPECT_GE(nbRuns, 5);
                EXPECT_LE(nbRuns, maxRuns);
            }
        }
    }
    // A row out of order stops the walk, so it is also caught here.
    EXPECT_EQ(line, lines.size()) << "rows beyond the study";
    return line - 1;
}
