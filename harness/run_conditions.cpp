/*
 * Turns a RunConditions record into "name: value" lines, JSON entries and page rows, and reads
 * such lines back, all from one table of ConditionField entries. madeFields builds the table from
 * small templates whose lambdas write, read, compare and export one member, and conditionFields
 * keeps it for the whole program. The order of the table is the order of the output.
 * conditionFieldNamed finds the field of a line; its read returns an empty string on success and
 * the text of the problem otherwise. The ranks and study parts are optional and are created when a
 * line of theirs is read.
 */
#include "harness/run_conditions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "harness/command_process.h"
#include "harness/kernel_name.h"
#include "harness/line_writer.h"
#include "harness/output_error.h"
#include "harness/text_format.h"

namespace {

// A colon in a name would end it early when the line is read back.
std::string oneLineName(std::string name) {
    // Line breaks go first, then colons: a name "a:b" is written as "a?b".
    name = oneLineText(std::move(name));
    for (char& c : name)
        if (c == ':') c = '?';
    return name;
}

}  // namespace

// Cleaning both parts here keeps a fact to one line whoever makes it. The value may keep its
// colons, as in a time of day. Inside the parentheses, name and value are the parameters, which
// hide the members.
EnvironmentFact::EnvironmentFact(const std::string& name, const std::string& value)
    : name(oneLineName(name)), value(oneLineText(value)) {}

// Mode "w" starts the file anew, so whatever conditions it held before are gone.
void writeEnvironmentFile(const char* fileName, const std::vector<EnvironmentFact>& facts) {
    LineWriter fp(fileName, "w");
    for (const EnvironmentFact& fact : facts)
        fp.print("%s: %s\n", fact.name.c_str(), fact.value.c_str());
    fp.close();
}

// The blank line parts this block from the one before it; checkConditionsAreOfKind passes over
// such lines.
void appendEnvironmentBlock(const char* fileName, const std::vector<EnvironmentFact>& facts) {
    LineWriter fp(fileName, "a");
    fp.print("\n");
    for (const EnvironmentFact& fact : facts)
        fp.print("%s: %s\n", fact.name.c_str(), fact.value.c_str());
    fp.close();
}

// Keeps rank studies and single-process studies out of each other's file. The kind of a file is
// told by one thing, whether it has a ranks line: a file with one and rankStudy false throws, and
// so does the reverse. A file that is absent, not regular, impossible to open or without any text
// passes.
void checkConditionsAreOfKind(const char* fileName, bool rankStudy) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (status.type() == std::filesystem::file_type::not_found) return;
    // A link to a device (/dev/null, /dev/full) or a pipe records nothing, and
    // reading it might never end.
    // One that cannot be read is judged by the checks of the file to write.
    if (error || !std::filesystem::is_regular_file(status)) return;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return;
    // The colon is part of the test, so a longer name that merely begins with the same word is not
    // taken for the ranks line.
    const std::string ranksLine = std::string(ranksFact) + ":";
    bool anyLine = false;
    bool ranksRecorded = false;
    std::string line;
    // The whole file is read, since blocks may have been appended to it; a ranks line in any of
    // them makes it a rank study's.
    while (std::getline(file, line)) {
        // The file is open in binary, so a blank line that ends in CR LF arrives as a lone "\r".
        if (line.empty() || line == "\r") continue;
        anyLine = true;
        if (line.rfind(ranksLine, 0) == 0) ranksRecorded = true;
    }
    // getline stops the same way at the end of the file and on a read error. Without this test, a
    // file read halfway could pass for one that has no ranks line.
    if (file.bad()) throw OutputError(std::string("cannot read ") + fileName);
    if (!anyLine || ranksRecorded == rankStudy) return;
    throw OutputError(std::string(fileName) + " records the conditions of " +
                      (ranksRecorded ? "a rank study" : "a single-process study") +
                      ", whose rows this " + (rankStudy ? "rank study" : "single-process study") +
                      " would leave without them: run it in another directory");
}

namespace {

using Part = ConditionField::Part;
using Facts = std::vector<EnvironmentFact>;

// Where a field's value lives: the run's own facts, its ranks' or its study's,
// the last two there only when the run has them.
struct InRun {
    static constexpr Part part = Part::run;
    // The run's own part is in every record, so this one is never null, while the other two are
    // null for an absent part.
    static const RunConditions* of(const RunConditions& c) { return &c; }
    static RunConditions& made(RunConditions& c) { return c; }
};
// InRun, InRanks and InStudy offer the same three members, so that the templates below can take
// any of them as Place. Writing and comparing go through of, which creates nothing; reading goes
// through made.
struct InRanks {
    static constexpr Part part = Part::ranks;
    static const RankConditions* of(const RunConditions& c) {
        return c.ranks ? &*c.ranks : nullptr;
    }
    // An existing part is kept, so the lines of one part fill the same object one after another.
    static RankConditions& made(RunConditions& c) { return c.ranks ? *c.ranks : c.ranks.emplace(); }
};
struct InStudy {
    static constexpr Part part = Part::study;
    static const StudyConditions* of(const RunConditions& c) {
        return c.study ? &*c.study : nullptr;
    }
    static StudyConditions& made(RunConditions& c) {
        return c.study ? *c.study : c.study.emplace();
    }
};

template <typename Number>
bool readWholeNumber(const std::string& text, Number& number) {
    // from_chars skips no blanks and takes no plus sign, and it reports a number too large for the
    // type. "12" passes; "12x" is refused because reading stops before the x, though number then
    // already holds 12. Callers must therefore not use number when this returns false. A minus
    // sign is read for signed types, so a lower bound is the caller's to test.
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, number);
    return error == std::errc() && end == last && !text.empty();
}

std::string notAsExpected(const std::string& name, const std::string& expected,
                          const std::string& value, QuotedText quoted) {
    // The value comes from a file, so it passes through the caller's quoted function before it
    // enters the message.
    return name + ": expected " + expected + ", found \"" + quoted(value) + "\"";
}

template <typename Place, auto member>
bool sameValue(const RunConditions& a, const RunConditions& b) {
    // Two records that both lack the part are equal in it; if one of them has it, they differ
    // whatever it holds. The first comparison also ensures that partB can be followed once partA
    // is known not to be null.
    const auto* partA = Place::of(a);
    const auto* partB = Place::of(b);
    return (partA == nullptr) == (partB == nullptr) &&
           (partA == nullptr || partA->*member == partB->*member);
}

// Text kept as it came; written always, or only when there is some.
template <typename Place, auto member, bool always = true>
ConditionField text(const char* name) {
    ConditionField field{name, Place::part};
    // The lambdas capture nothing, so the line's name reaches them through the field passed as f.
    field.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        const auto* part = Place::of(c);
        // With always set, empty text still gets its line, with nothing after the colon; without
        // it the line is left out. An absent part writes nothing in either case.
        if (part != nullptr && (always || !(part->*member).empty()))
            facts.emplace_back(f.name, part->*member);
    };
    // Any value is accepted, an empty one included, and a later line of the same name replaces the
    // earlier value. Fields that need a check put their own read in place of this one.
    field.read = [](const ConditionField&, RunConditions& c, const std::string&,
                    const std::string& value, QuotedText) {
        Place::made(c).*member = value;
        return std::string();
    };
    field.same = sameValue<Place, member>;
    // An absent part reads as an empty string in JSON, so the key can stand even without a value.
    field.json = [](const RunConditions& c) {
        const auto* part = Place::of(c);
        return JsonValue(part != nullptr ? part->*member : std::string());
    };
    return field;
}

// A whole number of at least `least`.
template <typename Place, auto member, int least>
ConditionField count(const char* name) {
    ConditionField field{name, Place::part};
    // A number is written whenever its part exists, even when it is 0.
    field.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (const auto* part = Place::of(c))
            facts.emplace_back(f.name, std::to_string(part->*member));
    };
    field.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                    const std::string& value, QuotedText quoted) {
        // Parsed into a local first, so a refused value leaves the record untouched and creates no
        // part.
        int number = 0;
        // With least 1, "0" is refused as not "a whole number of at least 1"; with least 0, "-1"
        // is refused as not "a whole number". A value beyond the range of int fails in
        // readWholeNumber.
        if (!readWholeNumber(value, number) || number < least) {
            return notAsExpected(name,
                                 least > 0 ? "a whole number of at least " + std::to_string(least)
                                           : std::string("a whole number"),
                                 value, quoted);
        }
        Place::made(c).*member = number;
        return std::string();
    };
    field.same = sameValue<Place, member>;
    field.json = [](const RunConditions& c) {
        const auto* part = Place::of(c);
        // An absent part counts as 0 here, which a field with a least value of 1 can never have
        // read from a file.
        return JsonValue(static_cast<long long>(part != nullptr ? part->*member : 0));
    };
    return field;
}

// A line each, in order.
template <auto member>
ConditionField lines(const char* name) {
    ConditionField field{name};
    // This name may stand on several lines: read appends each value where text would overwrite it,
    // and an empty list writes no line.
    field.repeats = true;
    field.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        for (const std::string& line : c.*member) facts.emplace_back(f.name, line);
    };
    field.read = [](const ConditionField&, RunConditions& c, const std::string&,
                    const std::string& value, QuotedText) {
        (c.*member).push_back(value);
        return std::string();
    };
    field.same = sameValue<InRun, member>;
    field.json = [](const RunConditions& c) { return JsonValue(c.*member); };
    return field;
}

// "size of dot: elements": a line for each kernel that has one, by its
// name. What the value must be, and whether the name must be a kernel's, the
// reading says.
template <auto member, std::string (*problemOf)(const std::string& name, const std::string& kernel,
                                                const std::string& value, QuotedText)>
ConditionField perKernel(const char* prefix) {
    // The last argument makes this a family: the field's name is a prefix and the kernel's name
    // follows it on the line.
    ConditionField field{prefix, Part::study, true};
    field.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (c.study)
            for (const auto& [kernel, value] : (*c.study).*member)
                facts.emplace_back(f.name + kernel, value);
    };
    field.read = [](const ConditionField& f, RunConditions& c, const std::string& name,
                    const std::string& value, QuotedText quoted) {
        // The rest after the prefix is the kernel: "size of dot" without "size of " leaves "dot".
        // conditionFieldNamed has matched the prefix by then, so the cut falls within the name.
        const std::string kernel = name.substr(std::string(f.name).size());
        const std::string problem = problemOf(name, kernel, value, quoted);
        // Stored only once problemOf has found nothing wrong; a second line for the same kernel
        // replaces the first.
        if (problem.empty()) (InStudy::made(c).*member)[kernel] = value;
        return problem;
    };
    field.same = sameValue<InStudy, member>;
    return field;
}

// The name test that sizes and schedules share. An empty result means that the name will do, as
// with the other functions here that return a problem.
std::string kernelProblem(const std::string& name, const std::string& kernel, QuotedText quoted) {
    if (kernelNameProblem(kernel).empty()) return "";
    return "\"" + quoted(name) + "\": no kernel can be named \"" + quoted(kernel) + "\"";
}

std::string sizeWordsProblem(const std::string& name, const std::string& kernel,
                             const std::string& value, QuotedText quoted) {
    std::string problem = kernelProblem(name, kernel, quoted);
    // Any words will do for what the sizes count, as long as there are some; a bad kernel name is
    // reported ahead of a missing value.
    if (problem.empty() && value.empty())
        problem = notAsExpected(name, "what the kernel's sizes count", value, quoted);
    return problem;
}

// Accepts every build line, whatever its kernel name and value; it is there to fit the problemOf
// parameter of perKernel.
std::string anyBuild(const std::string&, const std::string&, const std::string&, QuotedText) {
    return "";
}

std::string scheduleProblem(const std::string& name, const std::string& kernel,
                            const std::string& value, QuotedText quoted) {
    std::string problem = kernelProblem(name, kernel, quoted);
    // The match is exact, so another case or a trailing blank is refused.
    if (problem.empty() && value != staticBlocksScheduleValue && value != otherScheduleValue) {
        problem = notAsExpected(
            name,
            std::string("\"") + staticBlocksScheduleValue + "\" or \"" + otherScheduleValue + "\"",
            value, quoted);
    }
    return problem;
}

// "512 KiB, shared by 0-1" after "cache l2d", as cacheFact writes them.
std::string cacheLevelIn(const std::string& name, const std::string& value, CacheLevel& cache,
                         QuotedText quoted) {
    // What follows the prefix is the tag: "cache l2d" leaves "l2d", from which readCacheLevelTag
    // fills in the cache.
    if (!readCacheLevelTag(name.substr(std::string(cacheFactPrefix).size()), cache)) {
        return "\"" + quoted(name) +
               "\" names no cache: expected \"cache l<level>\", \"cache l<level>d\" or "
               "\"cache l<level>i\"";
    }
    // Split at the first ", " only: "512 KiB, shared by 0-1" gives the size "512 KiB" and the
    // sharing "shared by 0-1". Without a comma the sharing is empty, which none of the branches
    // below accepts.
    const auto comma = value.find(", ");
    const std::string size = value.substr(0, comma);
    const std::string sharing = comma == std::string::npos ? "" : value.substr(comma + 2);
    const std::string kib = " KiB";
    bool valid = comma != std::string::npos;
    if (size != "size unknown") {
        // The length test must come first, as the subtractions after it would wrap around for a
        // text shorter than " KiB". For "512 KiB", 7 - 4 leaves the three characters "512". A size
        // of 0 is refused, since cacheFact writes that as "size unknown".
        valid = valid && size.size() > kib.size() &&
                size.compare(size.size() - kib.size(), kib.size(), kib) == 0 &&
                readWholeNumber(size.substr(0, size.size() - kib.size()), cache.sizeKiB) &&
                cache.sizeKiB > 0;
    }
    const std::string sharedBy = "shared by ";
    if (sharing == "private") {
        // These are the caches of processor 0: a private one is its own.
        cache.nbSharing = 1;
        cache.sharedBy = "0";
    } else if (sharing.rfind(sharedBy, 0) == 0) {
        cache.sharedBy = sharing.substr(sharedBy.size());
        // "0-1" counts as two processors. A list of a single one is refused below, because
        // cacheFact writes that case as "private".
        cache.nbSharing = processorsInList(cache.sharedBy);
        valid = valid && cache.nbSharing > 1;
    } else if (sharing != "sharing unknown") {
        // "sharing unknown" is the one other wording allowed, and it leaves the sharing members as
        // they were.
        valid = false;
    }
    if (valid) return "";
    return notAsExpected(name,
                         "\"<size> KiB\" or \"size unknown\", then \", private\", \", shared by "
                         "<processors>\" or \", sharing unknown\"",
                         value, quoted);
}

// "+-15%", as the writer writes it: above 0, at most 100.
std::string precisionIn(const std::string& name, const std::string& value, double& precision,
                        QuotedText quoted) {
    const std::string prefix = "+-";
    double percent = 0;
    // Longer than three characters means at least one between "+-" and "%", so "+-5%" is the
    // shortest value that passes.
    const bool framed =
        value.size() > prefix.size() + 1 && value.rfind(prefix, 0) == 0 && value.back() == '%';
    // For "+-15%" this takes 5 - 2 - 1 = 2 characters from position 2, "15", which ends as a
    // precision of 0.15.
    const std::string number =
        framed ? value.substr(prefix.size(), value.size() - prefix.size() - 1) : "";
    const char* last = number.data() + number.size();
    const auto [end, error] = std::from_chars(number.data(), last, percent);
    // Written as !(percent > 0) so that "nan", which from_chars can read, is refused along with
    // zero and negative numbers; "inf" fails the upper bound.
    if (!framed || error != std::errc() || end != last || !(percent > 0) || percent > 100)
        return notAsExpected(name, "\"+-<percent>%\", above 0 and at most 100", value, quoted);
    precision = percent / 100;
    return "";
}

std::string benchmarksIn(const std::string& name, const std::string& value,
                         std::vector<std::string>& benchmarks, QuotedText quoted) {
    std::string::size_type begin = 0;
    // Takes "vector pi" apart as positions 0 to 6, then 7 to 9; begin is then 10, past the size of
    // 9, and the loop ends. The <= lets an empty value or a trailing blank yield an empty name,
    // which is tested like any other instead of being dropped.
    while (begin <= value.size()) {
        // The last name has no blank after it; find then returns npos, which min turns into the
        // end of the text.
        const auto end = std::min(value.find(' ', begin), value.size());
        const std::string benchmark = value.substr(begin, end - begin);
        // The built-in names are let through without the kernel name test. The search for
        // duplicates runs over the record's own list, so it also finds a name that an earlier
        // benchmarks line brought in.
        if ((!isBuiltInKernel(benchmark) && !kernelNameProblem(benchmark).empty()) ||
            std::find(benchmarks.begin(), benchmarks.end(), benchmark) != benchmarks.end()) {
            return notAsExpected(name,
                                 "\"vector\", \"pi\" or kernel or command names (letters, digits, "
                                 "'-', '_'), each once, a blank between",
                                 value, quoted);
        }
        benchmarks.push_back(benchmark);
        begin = end + 1;
    }
    return "";
}

// The sizes or the teams of a study, as the user gave them.
template <auto member, const ValueListRules& rules>
ConditionField valueList(const char* name) {
    // Starts as a plain text field of the study and keeps its write, same and json; only read is
    // replaced.
    ConditionField field = text<InStudy, member>(name);
    field.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                    const std::string& value, QuotedText) {
        try {
            // Expanded just to have the rules checked; the result is dropped and the record keeps
            // the text as it was given.
            expandedValueList(value, rules);
        } catch (const ValueListError& error) {
            return name + ": " + error.what();
        }
        InStudy::made(c).*member = value;
        return std::string();
    };
    return field;
}

std::vector<ConditionField> madeFields() {
    // The caches member has three states, shared by this field and unknownCaches: no list when
    // nothing was recorded, an empty list when the caches are known to be unknown, and a filled
    // one with a line per cache. For any record at most one of the two fields writes.
    ConditionField caches{cacheFactPrefix, Part::run, true};
    caches.write = [](const ConditionField&, const RunConditions& c, Facts& facts) {
        if (c.caches)
            for (const CacheLevel& cache : *c.caches) facts.push_back(cacheFact(cache));
    };
    caches.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                     const std::string& value, QuotedText quoted) {
        // Only "cache: unknown" leaves the caches known to be none.
        if (c.caches && c.caches->empty())
            return std::string("a cache line beside \"cache: unknown\"");
        CacheLevel cache;
        std::string problem = cacheLevelIn(name, value, cache, quoted);
        // The first good line creates the list and later ones add to it, so the caches keep the
        // order of the file.
        if (problem.empty()) (c.caches ? *c.caches : c.caches.emplace()).push_back(cache);
        return problem;
    };
    caches.same = sameValue<InRun, &RunConditions::caches>;
    // No list and an empty list look the same in JSON: both give an empty array.
    caches.json = [](const RunConditions& c) {
        return JsonValue(c.caches ? *c.caches : std::vector<CacheLevel>{});
    };
    // Each row is labelled with the fact's own name, such as "cache l2d", which a single page
    // label could not do.
    caches.page = [](const RunConditions& c, ConditionRows& rows) {
        if (!c.caches) return;
        for (const CacheLevel& cache : *c.caches) {
            const EnvironmentFact fact = cacheFact(cache);
            rows.emplace_back(fact.name, fact.value);
        }
    };

    ConditionField unknownCaches{unknownCachesFact};
    unknownCaches.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (c.caches && c.caches->empty()) facts.emplace_back(f.name, "unknown");
    };
    unknownCaches.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                            const std::string& value, QuotedText quoted) {
        if (value != "unknown") return notAsExpected(name, "\"unknown\"", value, quoted);
        // The contradiction is caught in either order: here when cache lines came first, in
        // caches.read when "cache: unknown" did.
        if (c.caches && !c.caches->empty())
            return std::string("\"cache: unknown\" beside cache lines");
        // Creates an empty list, which is not the same as having none: it makes write repeat the
        // line, and caches.read refuse cache lines after it.
        c.caches.emplace();
        return std::string();
    };
    unknownCaches.same = caches.same;
    unknownCaches.page = [](const RunConditions& c, ConditionRows& rows) {
        if (c.caches && c.caches->empty()) rows.emplace_back("caches", "unknown");
    };

    // Only read differs from a plain text field: a record whose run cannot be named is refused.
    ConditionField runId = text<InRun, &RunConditions::runId>(runIdFact);
    runId.read = [](const ConditionField&, RunConditions& c, const std::string&,
                    const std::string& value, QuotedText) {
        if (value.empty()) return std::string("no run identifier after \"run id: \"");
        c.runId = value;
        return std::string();
    };

    ConditionField openmpVersion = text<InRun, &RunConditions::openmpVersion>(openmpVersionFact);
    // Version and date share a row: "4.5" with the date 201511 shows as "4.5 (201511)", and a date
    // of 0 leaves the brackets out. The date's own field has no page label, so it is not shown
    // twice.
    openmpVersion.page = [](const RunConditions& c, ConditionRows& rows) {
        if (c.openmpVersion.empty()) return;
        rows.emplace_back(
            "OpenMP version",
            c.openmpVersion + (c.openmpDate > 0 ? " (" + std::to_string(c.openmpDate) + ")" : ""));
    };

    ConditionField benchmarks{benchmarksFact, Part::study};
    benchmarks.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (!c.study) return;
        // Joined with single blanks, the form that benchmarksIn takes apart again.
        std::string names;
        for (const std::string& name : c.study->benchmarks)
            names += (names.empty() ? "" : " ") + name;
        facts.emplace_back(f.name, names);
    };
    benchmarks.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                         const std::string& value, QuotedText quoted) {
        return benchmarksIn(name, value, InStudy::made(c).benchmarks, quoted);
    };
    benchmarks.same = sameValue<InStudy, &StudyConditions::benchmarks>;

    // The settling rule is two lines, or none in a study without one.
    ConditionField precision{precisionFact, Part::study};
    // A precision of 0 means that the study has no settling rule, and no line is written. Fifteen
    // digits hide the rounding of the product: 100 * 0.07 comes out slightly above 7 in binary and
    // still prints as "+-7%".
    precision.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (c.study && c.study->precision > 0)
            facts.emplace_back(f.name, printed("+-%.15g%%", 100 * c.study->precision));
    };
    precision.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                        const std::string& value, QuotedText quoted) {
        return precisionIn(name, value, InStudy::made(c).precision, quoted);
    };
    precision.same = sameValue<InStudy, &StudyConditions::precision>;
    // One row tells the whole rule, "+-15% of the median, in at most 20 runs" for 0.15 and 20, so
    // maxRuns has no page label of its own.
    precision.page = [](const RunConditions& c, ConditionRows& rows) {
        if (c.study && c.study->precision > 0) {
            rows.emplace_back("study: settled to",
                              printed("+-%g%% of the median, in at most %d runs",
                                      100 * c.study->precision, c.study->maxRuns));
        }
    };
    ConditionField maxRuns = count<InStudy, &StudyConditions::maxRuns, 1>(maxRunsFact);
    // Replaces the write of count, which would put the line into every study; it must hang on the
    // same condition as the precision line, or half a rule would be recorded.
    maxRuns.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (c.study && c.study->precision > 0)
            facts.emplace_back(f.name, std::to_string(c.study->maxRuns));
    };

    // The false leaves the line out of studies that measured no command.
    ConditionField command = text<InStudy, &StudyConditions::command, false>(commandFact);
    ConditionField shell{commandShellFact, Part::study};
    // Written only beside a command, and only when that command went through a shell.
    shell.write = [](const ConditionField& f, const RunConditions& c, Facts& facts) {
        if (c.study && !c.study->command.empty() && c.study->commandShell)
            facts.emplace_back(f.name, commandShell());
    };
    shell.read = [](const ConditionField&, RunConditions& c, const std::string& name,
                    const std::string& value, QuotedText quoted) {
        // Either shell's name is accepted, whichever system reads the file. The record keeps only
        // the flag, not the name.
        if (value != commandShellValue && value != windowsCommandShellValue) {
            return notAsExpected(name,
                                 std::string("\"") + commandShellValue + "\" or \"" +
                                     windowsCommandShellValue + "\"",
                                 value, quoted);
        }
        InStudy::made(c).commandShell = true;
        return std::string();
    };
    shell.same = sameValue<InStudy, &StudyConditions::commandShell>;

    // In the order of the file's lines.
    return {
        text<InRun, &RunConditions::startTime>(startTimeFact)
            .inJson("date", jsonDatePlace)
            .onPage("started"),
        runId.inJson("run_id", jsonRunIdPlace).onPage("run id"),
        text<InRun, &RunConditions::programVersion, false>(programVersionFact),
        count<InRun, &RunConditions::nbProcessors, 1>(processorsFact)
            .inJson("num_cpus", jsonNbCpusPlace)
            .onPage("processors available")
            .inBlockLine(),
        text<InRun, &RunConditions::processorModel>(processorModelFact).onPage("processor model"),
        unknownCaches,
        caches.inJson("caches", jsonCachesPlace),
        openmpVersion.inBlockLine(),
        count<InRun, &RunConditions::openmpDate, 0>(openmpDateFact).inBlockLine(),
        text<InRun, &RunConditions::openmpRuntime>(openmpRuntimeFact)
            .onPage("OpenMP runtime")
            .inBlockLine(),
        lines<&RunConditions::ompVariables>(ompVariableFact)
            .inJson("omp_variables", jsonOmpVariablesPlace)
            .onPage("OpenMP variable")
            .inBlockLine(),
        text<InRun, &RunConditions::binding>(bindingFact)
            .inJson("omp_proc_bind_in_force", jsonBindingPlace)
            .onPage("binding"),
        text<InRun, &RunConditions::bindingChoice, false>(bindingChoiceFact)
            .inJson("binding_choice")
            .onPage("binding chosen by"),
        lines<&RunConditions::teamLimits>(teamLimitFact).onPage("team limit"),
        text<InRun, &RunConditions::compiler>(compilerFact)
            .inJson("compiler", jsonCompilerPlace)
            .onPage("compiler")
            .inBlockLine(),
        text<InRun, &RunConditions::buildType>(buildTypeFact)
            .inJson("library_build_type", jsonBuildTypePlace)
            .onPage("build type")
            .inBlockLine(),
        text<InRun, &RunConditions::buildFlags>(buildFlagsFact)
            .inJson("compiler_flags", jsonBuildFlagsPlace)
            .onPage("build flags")
            .inBlockLine(),
        count<InRanks, &RankConditions::nbRanks, 1>(ranksFact).onPage("ranks"),
        text<InRanks, &RankConditions::hosts>(rankHostsFact).onPage("rank hosts"),
        text<InRanks, &RankConditions::nodes, false>(rankNodesFact),
        text<InRanks, &RankConditions::mpiLibrary>(mpiLibraryFact).onPage("MPI library"),
        text<InRanks, &RankConditions::barrierCost>(barrierCostFact).onPage("barrier cost"),
        text<InRanks, &RankConditions::reduceCost>(reduceCostFact).onPage("reduce cost"),
        benchmarks.onPage("study: benchmarks").inBlockLine(),
        valueList<&StudyConditions::sizes, recordedSizeListRules>(sizesFact)
            .onPage("study: sizes")
            .inBlockLine(),
        valueList<&StudyConditions::teams, recordedTeamListRules>(teamsFact)
            .onPage("study: teams")
            .inBlockLine(),
        count<InStudy, &StudyConditions::nbRuns, 1>(runsFact)
            .onPage("study: timed runs per measurement")
            .inBlockLine(),
        precision,
        maxRuns,
        command,
        shell,
        perKernel<&StudyConditions::kernelSizeWords, sizeWordsProblem>(kernelSizeFactPrefix),
        perKernel<&StudyConditions::kernelBuilds, anyBuild>(kernelBuildFactPrefix),
        perKernel<&StudyConditions::kernelSchedules, scheduleProblem>(kernelScheduleFactPrefix),
    };
}

// Equality is decided by the table: a member that no field covers is not compared, so a new member
// needs a field before two records can differ by it.
bool sameIn(Part part, const RunConditions& a, const RunConditions& b) {
    for (const ConditionField& field : conditionFields())
        if (field.part == part && !field.same(a, b)) return false;
    return true;
}

}  // namespace

// valueList takes these two by reference as template arguments, so they have to be objects with
// static storage; rules local to a function call could not be used there.
const ValueListRules recordedSizeListRules{"size", 2147483647, true};
const ValueListRules recordedTeamListRules{"team", 2147483647, false};

// rfind with position 0 looks at the start of the line's name only, which makes it a prefix test.
bool ConditionField::names(const std::string& lineName) const {
    return family ? lineName.rfind(name, 0) == 0 : lineName == name;
}

ConditionField::ConditionField(const char* lineName, Part where, bool ofFamily)
    : name(lineName), part(where), family(ofFamily) {}

// Returns a changed copy and leaves this field as it was, so that calls can be chained in the
// table. A call whose result is dropped has no effect; onPage and inBlockLine work the same way.
ConditionField ConditionField::inJson(const char* key, int place) const {
    ConditionField field = *this;
    field.jsonKey = key;
    field.jsonPlace = place;
    return field;
}

ConditionField ConditionField::onPage(const char* label) const {
    ConditionField field = *this;
    field.pageLabel = label;
    return field;
}

ConditionField ConditionField::inBlockLine() const {
    ConditionField field = *this;
    field.blockLine = true;
    return field;
}

const std::vector<ConditionField>& conditionFields() {
    // Built on the first call and kept until the program ends, so the pointers that
    // conditionFieldNamed returns stay valid.
    static const std::vector<ConditionField> fields = madeFields();
    return fields;
}

const ConditionField* conditionFieldNamed(const std::string& lineName) {
    // Exact names first: "cache" is not a cache level's line.
    for (const ConditionField& field : conditionFields())
        if (!field.family && field.names(lineName)) return &field;
    // The first family that matches wins, so no family's prefix may be the beginning of another's.
    for (const ConditionField& field : conditionFields())
        if (field.family && field.names(lineName)) return &field;
    // Null for a name that no field knows; the caller has to test for it.
    return nullptr;
}

// The fields compare whole records, so each study is put into an otherwise default one and only
// the fields of the study part are asked. The comparison of ranks below does the same with its own
// part.
bool operator==(const StudyConditions& a, const StudyConditions& b) {
    RunConditions runA;
    RunConditions runB;
    runA.study = a;
    runB.study = b;
    return sameIn(Part::study, runA, runB);
}

bool operator==(const RankConditions& a, const RankConditions& b) {
    RunConditions runA;
    RunConditions runB;
    runA.ranks = a;
    runB.ranks = b;
    return sameIn(Part::ranks, runA, runB);
}

// All three parts must agree; a record with ranks never equals one without them, as sameValue
// counts a part that only one side has as a difference.
bool operator==(const RunConditions& a, const RunConditions& b) {
    return sameIn(Part::run, a, b) && sameIn(Part::ranks, a, b) && sameIn(Part::study, a, b);
}

// The counterpart of cacheLevelIn: a change to the wording here must be made there too, or the
// files could no longer be read back. 512 KiB shared by two processors, "0-1", gives "512 KiB,
// shared by 0-1"; a size of 0 gives "size unknown".
EnvironmentFact cacheFact(const CacheLevel& cache) {
    std::string value =
        cache.sizeKiB > 0 ? std::to_string(cache.sizeKiB) + " KiB" : std::string("size unknown");
    if (cache.nbSharing == 1) {
        value += ", private";
    } else if (cache.nbSharing > 1) {
        value += ", shared by " + cache.sharedBy;
    } else {
        value += ", sharing unknown";
    }
    return EnvironmentFact(cacheFactPrefix + cacheLevelTag(cache), value);
}

std::vector<EnvironmentFact> conditionFacts(const RunConditions& conditions) {
    std::vector<EnvironmentFact> facts;
    // Each field adds as many facts as it has lines, which may be none.
    for (const ConditionField& field : conditionFields()) field.write(field, conditions, facts);
    return facts;
}

std::vector<JsonEntry> conditionJsonEntries(const RunConditions& conditions) {
    std::vector<JsonEntry> entries;
    for (const ConditionField& field : conditionFields()) {
        if (field.jsonKey == nullptr) continue;
        // A key added to the context since its layout was set is left out where
        // the record leaves its line out, so such a context reads as before.
        Facts facts;
        // Written only to see whether the record has such a line; the JSON value itself comes from
        // field.json.
        field.write(field, conditions, facts);
        // Only keys with jsonLaterPlace may be missing. The others are always there, with an empty
        // or zero value when nothing was recorded.
        if (field.jsonPlace == jsonLaterPlace && facts.empty()) continue;
        // Entries leave in table order; the place goes along with each and is not applied here.
        entries.push_back({field.jsonKey, field.json(conditions), field.jsonPlace});
    }
    return entries;
}

ConditionRows conditionPageRows(const RunConditions& conditions) {
    ConditionRows rows;
    for (const ConditionField& field : conditionFields()) {
        // A page function goes before a label; a field with neither, such as the program version,
        // has no row.
        if (field.page != nullptr) {
            field.page(conditions, rows);
        } else if (field.pageLabel != nullptr) {
            Facts facts;
            field.write(field, conditions, facts);
            // A field that repeats gives one row per line, all under the same label, and lines
            // with an empty value are passed over.
            for (const EnvironmentFact& fact : facts)
                if (!fact.value.empty()) rows.emplace_back(field.pageLabel, fact.value);
        }
    }
    return rows;
}

// Replaces the file with the conditions of this one run, whereas appendRunConditionsBlock keeps
// the blocks already in it.
void writeRunConditionsFile(const char* fileName, const RunConditions& conditions) {
    writeEnvironmentFile(fileName, conditionFacts(conditions));
}

void appendRunConditionsBlock(const char* fileName, const RunConditions& conditions) {
    appendEnvironmentBlock(fileName, conditionFacts(conditions));
}
