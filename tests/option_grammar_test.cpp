// The one option grammar every program reads its command line with: each rule
// once, on a small table of its own.
#include "programs/option_grammar.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks a command-line parser by running it on small tables of option rules and comparing what it
// returns, or the exact text of the UsageError it throws. The table built here gives each rule its
// own option, and the cases further down pair it with one argument list and one expected outcome.
// A single parametrised test runs those cases, taking the throwing path when an error text is set
// and the comparing path otherwise. The remaining tests call the help text, the rule lookup and
// the number check directly, and the last one builds its own table. The shared grammars are
// constants, so the tests do not depend on their order. The expected messages are put together
// from the words set in the table, so a change of wording here must be repeated in the cases.
OptionGrammar exampleGrammar() {
    OptionRule runs{"--runs", "N", "runs", ValueKind::count};
    // Both bounds belong to the range: 0 is refused as "count 0 is below 1" and 101 as "count 101
    // is beyond 100".
    runs.lowest = 1;
    runs.highest = 100;
    runs.valueWords = "count";
    OptionRule share{"--share", "PCT", "a share", ValueKind::decimal};
    // This makes the lower bound itself a refused value: --share 0 fails while --share 100, the
    // upper bound, is accepted.
    share.lowestIncluded = false;
    share.highest = 100;
    share.valueWords = "a percentage";
    // With range words set, a number outside the range gets a message of its own, "0 is not above
    // 0 and at most 100 percent", while text that is no number still gets the value words.
    share.rangeWords = "above 0 and at most 100 percent";
    OptionRule limit{"--limit", "SECONDS", "a limit", ValueKind::decimal};
    limit.lowest = 1;
    limit.highest = 10;
    // No range words are set here, so a value outside the range is told the same way as a
    // malformed one: 10.5 gives "expected a number from 1 to 10, found "10.5"".
    limit.valueWords = "a number from 1 to 10";
    OptionRule out{"--out", "DIR", "where", ValueKind::nonEmptyText};
    out.valueWords = "directory name";
    OptionRule most{"--most", "N", "the most", ValueKind::count};
    most.highest = 100;
    most.valueWords = "count";
    // The second text is the reason, appended after the name of the needed option: "--most: only
    // with --share, which decides when to stop".
    most.needs = {{"--share", "which decides when to stop"}};
    OptionRule quick{"--quick", "", "quickly"};
    // The exclusion is written on this rule alone, yet it holds when --name comes first on the
    // command line; the message then still starts with --quick.
    quick.excludes = {{"--name"}};
    OptionRule list{"--list", "", "the list"};
    // An option that stands alone refuses operands as well as other options, and it lifts the
    // minimum of one operand that the grammar otherwise asks for.
    list.alone = true;
    // The last group holds the fewest and the most operands, then the message for too few and the
    // message for too many.
    return OptionGrammar{"example",
                         "usage: example [OPTIONS] THING [THING]",
                         "Does a thing.",
                         {{"--fast", "", "fast"},
                          {"--name", "NAME", "a name,\nover two lines", ValueKind::text},
                          out,
                          runs,
                          share,
                          limit,
                          most,
                          quick,
                          list},
                         {1, 2, "name a thing", "at most two things"}};
}

// The cases keep pointers to these grammars, so they need static storage that lasts until the
// tests have run.
const OptionGrammar withOptions = exampleGrammar();
// No operand limits are given, so the first operand is refused as an unexpected argument. Its one
// option is a flag, which the help test relies on too.
const OptionGrammar withoutOperands{"bare", "usage: bare", "", {{"--fast", "", "fast"}}};

// The cases fill this by position, so the order of the fields matters: swapping the two
// neighbouring bools would still compile and would silently change what each case expects.
struct GrammarCase {
    // This also becomes the name of the generated test, so it must be unique among the cases and
    // hold only letters, digits and underscores.
    const char* rule;
    const OptionGrammar* grammar;
    std::vector<std::string> arguments;
    std::string error;  // the misuse; "" when the arguments are accepted
    // This field and those after it are read only when the error is empty; misuse cases fill them
    // with false and {} as placeholders.
    bool help;
    bool version;
    // The text as given, keyed by option name. A flag that was given appears with an empty text,
    // just as --name= does.
    std::map<std::string, std::string> values;
    // Only count and decimal options appear here, next to their text in the values: --runs 7 gives
    // "7" there and 7 here.
    std::map<std::string, double> numbers;
    std::vector<std::string> operands;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GrammarCase. Without it a failing case would be printed as raw bytes rather than by its rule.
void PrintTo(const GrammarCase& c, std::ostream* out) { *out << c.rule; }

class OptionGrammarRule : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(OptionGrammarRule, AcceptsOrNamesTheMisuse) {
    const GrammarCase& c = GetParam();
    if (!c.error.empty()) {
        try {
            parseOptions(*c.grammar, c.arguments);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the case through GoogleTest.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            // The whole message is compared, including the quoting and escaping of what the user
            // typed.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        return;
    }
    // Called outside any try block, so an unexpected UsageError ends the case as a failure.
    const ParsedOptions parsed = parseOptions(*c.grammar, c.arguments);
    EXPECT_EQ(parsed.help, c.help);
    EXPECT_EQ(parsed.version, c.version);
    // Comparing whole maps also catches an option that was recorded without being given.
    EXPECT_EQ(parsed.values, c.values);
    // Exact comparison of doubles is sound here because the expected numbers, 7 and 100, are whole
    // and exactly representable.
    EXPECT_EQ(parsed.numbers, c.numbers);
    EXPECT_EQ(parsed.operands, c.operands);
}

const OptionGrammar* const g = &withOptions;

// Some cases fix a choice between two readings. After --limit, "-3" is taken as the value and
// fails the range, while after --runs, "--fast" counts as an option and the value is missing. Help
// wins over an unknown option and over --version. After "--" even --help is an operand, and such
// operands still count towards the limit: a, b, "--", c makes three. The final lambda names each
// test after its rule.
INSTANTIATE_TEST_SUITE_P(
    EveryRule, OptionGrammarRule,
    ::testing::Values(
        GrammarCase{"AValueAfterTheOption",
                    g,
                    {"--runs", "7", "a"},
                    "",
                    false,
                    false,
                    {{"--runs", "7"}},
                    {{"--runs", 7}},
                    {"a"}},
        GrammarCase{"AValueAfterAnEqualsSign",
                    g,
                    {"a", "--runs=7"},
                    "",
                    false,
                    false,
                    {{"--runs", "7"}},
                    {{"--runs", 7}},
                    {"a"}},
        GrammarCase{"AValueThatLooksLikeAShortOption",
                    g,
                    {"--limit", "-3", "a"},
                    "--limit: expected a number from 1 to 10, found \"-3\"",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AFlagAndAnEmptyText",
                    g,
                    {"--fast", "--name=", "a", "b"},
                    "",
                    false,
                    false,
                    {{"--fast", ""}, {"--name", ""}},
                    {},
                    {"a", "b"}},
        GrammarCase{"ShortHelpWinsOverAMistake", g, {"--bogus", "-h"}, "", true, false, {}, {}, {}},
        GrammarCase{
            "HelpWinsOverAVersion", g, {"--version", "--help"}, "", true, false, {}, {}, {}},
        GrammarCase{"AfterTheDoubleDashEverythingIsAnOperand",
                    g,
                    {"--", "--help", "-"},
                    "",
                    false,
                    false,
                    {},
                    {},
                    {"--help", "-"}},
        GrammarCase{"VersionAlone", g, {"--version"}, "", false, true, {}, {}, {}},
        GrammarCase{"VersionBesideOthers",
                    g,
                    {"a", "--version"},
                    "--version takes no other arguments",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{
            "HelpWithAValue", g, {"--help=yes"}, "--help takes no value", false, false, {}, {}, {}},
        GrammarCase{"UnknownOptionQuotedWithoutItsValue",
                    g,
                    {"a", "--bogus=1"},
                    "unknown option \"--bogus\"",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"UnknownShortOptionEscaped",
                    g,
                    {"-x\x1b[2J"},
                    "unknown option \"-x\\x1b[2J\"",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"GivenTwice",
                    g,
                    {"--fast", "a", "--fast"},
                    "--fast given twice",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AFlagWithAValue",
                    g,
                    {"--fast=yes"},
                    "--fast takes no value",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AValueMissingAtTheEnd",
                    g,
                    {"a", "--runs"},
                    "--runs needs a value",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AValueMissingBeforeAnotherOption",
                    g,
                    {"--runs", "--fast", "a"},
                    "--runs needs a value",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AnEmptyName",
                    g,
                    {"--out", "", "a"},
                    "--out: empty directory name",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ACountBelowItsLowest",
                    g,
                    {"--runs", "0", "a"},
                    "--runs: count 0 is below 1",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ACountBeyondItsHighest",
                    g,
                    {"--runs", "101", "a"},
                    "--runs: count 101 is beyond 100",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ACountThatIsNoNumber",
                    g,
                    {"--runs", "+5", "a"},
                    "--runs: \"+5\" is not a whole number",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ADecimalAtItsExcludedLowest",
                    g,
                    {"--share", "0", "a"},
                    "--share: 0 is not above 0 and at most 100 percent",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ADecimalAtItsHighest",
                    g,
                    {"--share", "100", "a"},
                    "",
                    false,
                    false,
                    {{"--share", "100"}},
                    {{"--share", 100}},
                    {"a"}},
        GrammarCase{"ADecimalWithABlank",
                    g,
                    {"--share", " 5", "a"},
                    "--share: expected a percentage, found \" 5\"",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ADecimalThatIsNotANumber",
                    g,
                    {"--share=nan", "a"},
                    "--share: expected a percentage, found \"nan\"",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"ARangeWithoutWordsIsToldAsMalformed",
                    g,
                    {"--limit", "10.5", "a"},
                    "--limit: expected a number from 1 to 10, found \"10.5\"",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AnOptionWithoutTheOneItNeeds",
                    g,
                    {"--most", "3", "a"},
                    "--most: only with --share, which decides when to stop",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"TwoOptionsThatExcludeEachOther",
                    g,
                    {"--name", "n", "--quick", "a"},
                    "--quick: not with --name",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AnOptionThatMustBeAlone",
                    g,
                    {"--list", "a"},
                    "--list takes no other arguments",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AnOptionAloneNeedsNoOperand",
                    g,
                    {"--list"},
                    "",
                    false,
                    false,
                    {{"--list", ""}},
                    {},
                    {}},
        GrammarCase{"TooFewOperands", g, {"--fast"}, "name a thing", false, false, {}, {}, {}},
        GrammarCase{"TooManyOperands",
                    g,
                    {"a", "b", "--", "c"},
                    "at most two things",
                    false,
                    false,
                    {},
                    {},
                    {}},
        GrammarCase{"AnOperandWhereNoneIsTaken",
                    &withoutOperands,
                    {"--fast", "x\n"},
                    "unexpected argument \"x\\n\"",
                    false,
                    false,
                    {},
                    {},
                    {}}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(OptionGrammar, HelpDescribesEveryOptionOnceInOneColumn) {
    const std::string help = helpText(withOptions);
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // without scanning the rest.
    EXPECT_EQ(help.rfind("usage: example [OPTIONS] THING [THING]\nDoes a thing.\n", 0), 0u) << help;
    // Each text starts and ends with a newline, so it matches whole lines only. The descriptions
    // start after 20 characters: two blanks, --fast and 12 blanks, or two blanks, --name NAME and
    // 7 blanks. A continuation line is indented by the same 20. The help and version lines are
    // expected although the table has no rule for them.
    for (const char* line :
         {"\n  --fast            fast\n",
          "\n  --name NAME       a name,\n                    over two lines\n",
          "\n  --runs N          runs\n", "\n  -h, --help        this text\n",
          "\n  --version         the program's version (alone on the command line)\n"}) {
        SCOPED_TRACE(line);
        const std::size_t at = help.find(line);
        EXPECT_NE(at, std::string::npos) << help;
        // The search restarts one character after the first match, to find a second copy. If there
        // was no first match, npos + 1 wraps to 0 and the search again finds nothing, so only the
        // check above fails.
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << help;
    }
    EXPECT_NE(help.find("--option=value"), std::string::npos);
    // A program whose options are all flags has no values to give with "=".
    EXPECT_EQ(helpText(withoutOperands).find("--option=value"), std::string::npos);
}

TEST(OptionGrammar, ANumberFromElsewhereIsCheckedAsTheOptionIs) {
    const OptionRule& limit = ruleOf(withOptions, "--limit");
    // The third argument is the name that messages use in place of the option's own, for a number
    // that did not come from the command line.
    EXPECT_EQ(checkedNumber(limit, "2.5", "LIMIT"), 2.5);
    try {
        checkedNumber(limit, "soon", "LIMIT");
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "LIMIT: expected a number from 1 to 10, found \"soon\"");
    }
    // A name without a rule is reported as a std::logic_error, unlike the UsageError thrown for an
    // unknown option among the arguments.
    EXPECT_THROW(ruleOf(withOptions, "--bogus"), std::logic_error);
}

}  // namespace

TEST(OptionGrammar, ARepeatableOptionKeepsEveryValueInOrderAndChecksEach) {
    OptionRule axis{"--axis", "NAME", "an axis", ValueKind::nonEmptyText};
    axis.valueWords = "axis";
    axis.repeatable = true;
    const OptionGrammar grammar{"repeats", "usage: repeats", "", {axis, {"--fast", "", "fast"}}};

    // Values may contain "=" themselves: "--axis=a=1" is split at its first equals sign, giving
    // the value "a=1". Both ways of writing a value add to the same list, and the second b=2 is
    // kept.
    const ParsedOptions parsed =
        parseOptions(grammar, {"--axis", "b=2", "--fast", "--axis=a=1", "--axis", "b=2"});
    EXPECT_EQ(parsed.repeated.at("--axis"), (std::vector<std::string>{"b=2", "a=1", "b=2"}));
    // The single-value accessor still works on a repeatable option and gives one text, not a
    // joined list. The first and last values are both b=2, so the check holds for either.
    EXPECT_EQ(parsed.text("--axis"), "b=2");
    // A flag that was given but is not repeatable gets no entry in the repeated lists.
    EXPECT_EQ(parsed.repeated.count("--fast"), 0u);

    try {
        // The first value is valid, so the error can come only from checking the second one as
        // well.
        parseOptions(grammar, {"--axis", "a", "--axis="});
        ADD_FAILURE() << "an empty second value accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()), "--axis: empty axis");
    }
    try {
        // One repeatable option in the grammar does not relax the others: --fast is still refused
        // the second time, even with --axis in between.
        parseOptions(grammar, {"--fast", "--axis", "a", "--fast"});
        ADD_FAILURE() << "a flag given twice accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()), "--fast given twice");
    }
}
