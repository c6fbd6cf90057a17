#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Every program's command line is a table of options read by one parser, so
// that each answers -h, --help and --version alike, takes --opt=value and
// --opt value alike, and refuses misuse alike: one line naming the problem,
// then the help, on standard error, status 2, before any file is touched.

enum class ValueKind {
    none,          // a flag
    text,          // anything, even empty
    nonEmptyText,  // a name of a file or directory
    count,         // a whole number from lowest to highest
    decimal,       // a number from lowest (excluded unless lowestIncluded) to highest
};

// An option that must, or must not, appear beside another one; `why` follows
// the rule's message after a comma when it says something.
struct OptionLink {
    OptionLink(const char* option, const char* why = "") : option(option), why(why) {}
    const char* option;
    const char* why;
};

struct OptionRule {
    OptionRule(const char* name, const char* valueName, const char* help,
               ValueKind kind = ValueKind::none)
        : name(name), valueName(valueName), help(help), kind(kind) {}
    const char* name;       // "--runs"
    const char* valueName;  // "N"; empty for a flag
    const char* help;       // lines apart with '\n', aligned in --help
    ValueKind kind;
    double lowest = 0;
    double highest = 0;
    bool lowestIncluded = true;
    // count: what the number counts ("count"); decimal: what a malformed
    // value should have been ("a percentage"); nonEmptyText: what is named
    // ("file name").
    const char* valueWords = "";
    // decimal: the range in words ("above 0 and at most 100 percent"); empty:
    // a value out of range is told as a malformed one.
    const char* rangeWords = "";
    std::vector<OptionLink> needs;     // each must be given too
    std::vector<OptionLink> excludes;  // none may be given too
    bool alone = false;                // takes no other arguments
    bool repeatable = false;           // may be given again, each value kept
};

// The arguments that are not options: how many, and what is said when there
// are too few or too many.
struct OperandRule {
    std::size_t fewest = 0;
    std::size_t most = 0;
    const char* tooFew = "";
    const char* tooMany = "";
};

struct OptionGrammar {
    OptionGrammar(const char* program, const char* usage, const char* about,
                  std::vector<OptionRule> options, OperandRule operands = {})
        : program(program),
          usage(usage),
          about(about),
          options(std::move(options)),
          operands(operands) {}
    const char* program;  // its name in messages and in --version
    const char* usage;    // the synopsis, "usage: ..." lines
    const char* about;    // what the program does, between the usage and the options
    std::vector<OptionRule> options;
    OperandRule operands;
    const char* notes = "";  // after the options
    // More help made when asked (the kernels registered in a program).
    std::function<std::string()> moreHelp = nullptr;
};

// Misuse of a command line; the message names the problem in one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParsedOptions {
    bool help = false;
    bool version = false;
    std::map<std::string, std::string> values;  // every option given; a flag's is ""
    std::map<std::string, double> numbers;      // the count and decimal options given
    std::vector<std::string> operands;
    // Every value of a repeatable option, in the order given; values holds
    // the last.
    std::map<std::string, std::vector<std::string>> repeated;

    bool given(const std::string& name) const { return values.count(name) != 0; }
    // The option's value, or `fallback` when it is not given.
    std::string text(const std::string& name, const std::string& fallback = "") const;
    double number(const std::string& name, double fallback) const;
};

// -h or --help anywhere before "--" asks for help, whatever else is there;
// --version must be alone. Everything else is checked against the table: the
// options' values, then the operands, then which options go together. A
// value starting with "--" is taken for the next option: it is given as
// --opt=value. Throws UsageError.
ParsedOptions parseOptions(const OptionGrammar& grammar, const std::vector<std::string>& arguments);

// The value of a count or decimal option, checked as the parser checks it;
// `source` names where it came from (the option, or an environment variable)
// in the message. Throws UsageError.
double checkedNumber(const OptionRule& rule, const std::string& text, const std::string& source);

// The rule of an option in the table; throws std::logic_error for a name the
// table does not hold.
const OptionRule& ruleOf(const OptionGrammar& grammar, const std::string& name);

// The usage, what the program does, every option with its help, then the notes.
std::string helpText(const OptionGrammar& grammar);

// Prints "<program> <version>"; throws OutputError when standard output
// cannot take it.
void printVersion(const char* programName);

// What every program does first: the arguments parsed, then `take` builds the
// program's command from them (and may throw UsageError itself). --version
// and --help are answered on standard output; misuse is named on standard
// error above the help. Returns the status to end with when the command line
// was answered or refused, nothing when the program goes on. `speaks` false
// answers silently (the ranks of a study but the root).
std::optional<int> answerCommandLine(const OptionGrammar& grammar,
                                     const std::vector<std::string>& arguments,
                                     const std::function<void(const ParsedOptions&)>& take,
                                     bool speaks = true);
