// The tree is the architecture: these tests read the sources' includes and
// hold them to it, so that a shortcut through the layers fails here rather
// than in a reader's understanding.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path sourceRoot = OMP_SPEEDUP_SOURCE_DIR;

// The folders each folder may include from, its own included. Entry points
// sit on top; the measurement rooms and the report stand on harness/, which
// stands on nothing of ours.
const std::map<std::string, std::set<std::string>> allowedIncludes{
    {"harness", {"harness"}},
    {"benchmarks", {"benchmarks", "harness"}},
    {"demos", {"demos", "harness"}},
    {"limits", {"limits", "benchmarks", "harness"}},
    {"mpi", {"mpi", "benchmarks", "harness"}},
    {"kernel_bench", {"kernel_bench", "benchmarks", "harness"}},
    {"report", {"report", "harness"}},
    {"programs",
     {"programs", "benchmarks", "demos", "limits", "mpi", "kernel_bench", "report", "harness"}},
};

// The report's stages, in the order a run of the report goes through them: a
// stage reads only the ones before it. Text and charts know nothing of each
// other; the page comes last and holds both.
const std::map<std::string, std::set<std::string>> allowedStageIncludes{
    {"input", {"input"}},
    {"analysis", {"analysis", "input"}},
    {"text", {"text", "analysis", "input"}},
    {"charts", {"charts", "analysis", "input"}},
    {"page", {"page", "text", "charts", "analysis", "input"}},
};

// A chain of report units including one another longer than this is more
// than a reader can follow from one file to the next.
constexpr std::size_t deepestReportChain = 6;

struct Include {
    fs::path from;  // relative to the source root
    std::string target;
    int line;
};

std::vector<fs::path> sourceFiles() {
    std::vector<fs::path> files;
    for (const auto& [folder, allowed] : allowedIncludes) {
        (void)allowed;
        for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / folder)) {
            const auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
                files.push_back(fs::relative(entry.path(), sourceRoot));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Include> projectIncludes() {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> includes;
    for (const fs::path& file : sourceFiles()) {
        std::ifstream in(sourceRoot / file);
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            std::smatch match;
            if (std::regex_search(text, match, quoted)) includes.push_back({file, match[1], line});
        }
    }
    return includes;
}

std::string firstPart(const fs::path& path) { return path.begin()->string(); }

std::string secondPart(const fs::path& path) {
    auto part = path.begin();
    return ++part == path.end() ? "" : part->string();
}

std::string where(const Include& include) {
    return include.from.generic_string() + ":" + std::to_string(include.line) + " includes \"" +
           include.target + "\"";
}

// A header and its source are one unit: report/input/csv_input.
std::string unitOf(const fs::path& path) {
    fs::path unit = path;
    return unit.replace_extension().generic_string();
}

TEST(Architecture, IncludesAreRootedAtTheProjectRoot) {
    for (const Include& include : projectIncludes()) {
        const fs::path target = include.target;
        EXPECT_TRUE(allowedIncludes.count(firstPart(target)) == 1) << where(include);
    }
}

TEST(Architecture, NoFolderIncludesOneAboveIt) {
    const std::vector<Include> includes = projectIncludes();
    ASSERT_GT(includes.size(), 100u) << "the sources were not found under " << sourceRoot;
    for (const Include& include : includes) {
        const std::string from = firstPart(include.from);
        const std::string to = firstPart(fs::path(include.target));
        EXPECT_TRUE(allowedIncludes.at(from).count(to) == 1) << where(include);
    }
}

TEST(Architecture, ReportStagesIncludeOnlyEarlierStages) {
    for (const Include& include : projectIncludes()) {
        const fs::path target = include.target;
        if (firstPart(include.from) != "report" || firstPart(target) != "report") continue;
        const std::string from = secondPart(include.from);
        const std::string to = secondPart(target);
        ASSERT_TRUE(allowedStageIncludes.count(from) == 1)
            << include.from << " stands in no stage of the report";
        EXPECT_TRUE(allowedStageIncludes.at(from).count(to) == 1) << where(include);
    }
}

TEST(Architecture, ReportUnitsFormNoCycleAndNoLongChain) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& include : projectIncludes()) {
        if (firstPart(include.from) != "report" || firstPart(fs::path(include.target)) != "report")
            continue;
        const std::string from = unitOf(include.from);
        const std::string to = unitOf(include.target);
        if (from != to) edges[from].insert(to);
    }
    // Longest chain from each unit, by depth-first search; a unit met again
    // while its own search is open closes a cycle.
    std::map<std::string, std::size_t> longest;
    std::vector<std::string> open;
    std::function<std::size_t(const std::string&)> depth = [&](const std::string& unit) {
        if (const auto known = longest.find(unit); known != longest.end()) return known->second;
        if (std::find(open.begin(), open.end(), unit) != open.end()) {
            std::string cycle;
            for (const auto& member : open) cycle += member + " -> ";
            ADD_FAILURE() << "a cycle: " << cycle << unit;
            return std::size_t{0};
        }
        open.push_back(unit);
        std::size_t deepest = 0;
        for (const auto& next : edges[unit]) deepest = std::max(deepest, depth(next));
        open.pop_back();
        return longest[unit] = deepest + 1;
    };
    for (const auto& [unit, targets] : edges) {
        (void)targets;
        EXPECT_LE(depth(unit), deepestReportChain) << "the chain of includes from " << unit;
    }
}

}  // namespace
