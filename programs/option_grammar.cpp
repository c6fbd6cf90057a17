/*
 * Parses a command line against a table of option rules and writes the help from that same table.
 * parseOptions answers help and version first, then collects options and operands in one pass, and
 * only afterwards checks operand counts, links between options and values, since those need the
 * whole line. A mistake by the user is thrown as UsageError from wherever it is found;
 * answerCommandLine catches it and turns it into a message, the usage and status 2.
 */
#include "programs/option_grammar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "harness/console_output.h"
#include "harness/printable_text.h"
#include "harness/value_list.h"
#include "programs/build_info.h"

namespace {

[[noreturn]] void misuse(const std::string& message) { throw UsageError(message); }

std::string quoted(const std::string& text) { return "\"" + escapedControls(text) + "\""; }

// An argument shorter than two characters compares unequal, so "-" and "" are no options.
bool startsOption(const std::string& argument) { return argument.compare(0, 2, "--") == 0; }

// The pointer leads into the grammar's own vector: it holds only while the grammar lives and its
// options are not changed.
const OptionRule* findRule(const OptionGrammar& grammar, const std::string& name) {
    for (const OptionRule& rule : grammar.options)
        if (name == rule.name) return &rule;
    return nullptr;
}

std::string linkMessage(const char* option, const char* relation, const OptionLink& link) {
    std::string message = std::string(option) + ": " + relation + " " + link.option;
    if (*link.why != '\0') message += std::string(", ") + link.why;
    return message;
}

// Help and version are answered before anything else is looked at: a user
// who asks for help beside a mistake gets the help.
bool asksForHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "-h" || argument == "--help") return true;
    }
    return false;
}

// Like the search for help, it stops at "--", after which the same words are operands.
bool mentionsVersion(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--version") return true;
    }
    return false;
}

void checkAlone(const OptionRule& rule, const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) misuse(std::string(rule.name) + " takes no other arguments");
}

}  // namespace

std::string ParsedOptions::text(const std::string& name, const std::string& fallback) const {
    const auto found = values.find(name);
    return found == values.end() ? fallback : found->second;
}

double ParsedOptions::number(const std::string& name, double fallback) const {
    const auto found = numbers.find(name);
    return found == numbers.end() ? fallback : found->second;
}

// The source opens each message, so it should name where the text came from; parseOptions passes
// the option's name. A count is read as a whole number and returned as a double, so both kinds
// share one map.
double checkedNumber(const OptionRule& rule, const std::string& text, const std::string& source) {
    if (rule.kind == ValueKind::count) {
        std::int64_t value = 0;
        try {
            value = wholeNumberIn(text, static_cast<std::int64_t>(rule.highest), rule.valueWords);
        } catch (const ValueListError& error) {
            misuse(source + ": " + error.what());
        }
        if (static_cast<double>(value) < rule.lowest)
            misuse(source + ": " + rule.valueWords + " " + text + " is below " +
                   std::to_string(static_cast<std::int64_t>(rule.lowest)));
        return static_cast<double>(value);
    }
    // from_chars, unlike strtod, takes no blank, sign or hexadecimal: what is
    // accepted is what the help says.
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    const std::string malformed =
        source + ": expected " + rule.valueWords + ", found " + quoted(text);
    // from_chars also reads "inf" and "nan", which isfinite turns away; the test on end refuses
    // trailing text such as "5%".
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(value))
        misuse(malformed);
    // With a lowest of 0 that is not included, 0 is refused and 0.1 passes. The highest is always
    // included.
    const bool aboveLowest = rule.lowestIncluded ? value >= rule.lowest : value > rule.lowest;
    if (!aboveLowest || value > rule.highest)
        misuse(*rule.rangeWords == '\0' ? malformed
                                        : source + ": " + text + " is not " + rule.rangeWords);
    return value;
}

const OptionRule& ruleOf(const OptionGrammar& grammar, const std::string& name) {
    const OptionRule* rule = findRule(grammar, name);
    // A name missing from the grammar is a mistake in the calling code, not the user's, hence
    // logic_error rather than UsageError.
    if (rule == nullptr) throw std::logic_error(name + " is no option of " + grammar.program);
    return *rule;
}

ParsedOptions parseOptions(const OptionGrammar& grammar,
                           const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    if (asksForHelp(arguments)) {
        parsed.help = true;
        return parsed;
    }
    if (mentionsVersion(arguments)) {
        checkAlone(OptionRule{"--version", "", ""}, arguments);
        parsed.version = true;
        return parsed;
    }
    // Keeps each occurrence with its own value, as the values map holds only the last one of a
    // repeatable option. The rules point into the grammar.
    std::vector<std::pair<const OptionRule*, std::string>> inOrder;
    bool optionsOver = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument count as operands, and so does everything after "--".
        if (optionsOver || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsOver = true;
            continue;
        }
        // Only a "--" option is split at its first "=": "--out=a=b" gives the name "--out" and the
        // value "a=b". Without one, equals is npos and substr keeps the whole argument.
        const std::string::size_type equals =
            startsOption(argument) ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        // The bare words were answered above, so what arrives here is a form such as "--help=x".
        if (name == "--help" || name == "--version") misuse(name + " takes no value");
        const OptionRule* rule = findRule(grammar, name);
        if (rule == nullptr) misuse("unknown option " + quoted(name));
        if (parsed.given(name) && !rule->repeatable) misuse(name + " given twice");
        if (rule->kind == ValueKind::none) {
            if (equals != std::string::npos) misuse(name + " takes no value");
            parsed.values[name] = "";
        } else if (equals != std::string::npos) {
            parsed.values[name] = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size() && !startsOption(arguments[i + 1])) {
            // The increment consumes the value, so the loop does not read it again as an argument.
            // A value such as "-5" is accepted here; one that starts with "--" needs the "=" form.
            parsed.values[name] = arguments[++i];
        } else {
            misuse(name + " needs a value");
        }
        if (rule->repeatable) parsed.repeated[name].push_back(parsed.values[name]);
        inOrder.emplace_back(rule, parsed.values[name]);
    }

    // An option that must stand alone also lifts the demand for a fewest number of operands, which
    // it could not meet.
    bool aloneGiven = false;
    for (const auto& [rule, value] : inOrder) {
        if (!rule->alone) continue;
        checkAlone(*rule, arguments);
        aloneGiven = true;
    }
    const OperandRule& operands = grammar.operands;
    if (parsed.operands.size() > operands.most) {
        if (operands.most == 0) misuse("unexpected argument " + quoted(parsed.operands[0]));
        misuse(operands.tooMany);
    }
    if (!aloneGiven && parsed.operands.size() < operands.fewest) misuse(operands.tooFew);

    // Goes by the grammar's order, not the user's, so the same set of options gives the same
    // message however it was typed.
    for (const OptionRule& rule : grammar.options) {
        if (!parsed.given(rule.name)) continue;
        for (const OptionLink& link : rule.needs)
            if (!parsed.given(link.option)) misuse(linkMessage(rule.name, "only with", link));
        for (const OptionLink& link : rule.excludes)
            if (parsed.given(link.option)) misuse(linkMessage(rule.name, "not with", link));
    }

    // Values come last: a missing or conflicting option is reported before a bad number. Every
    // occurrence of a repeatable option is checked, while numbers keeps the last.
    for (const auto& [rule, value] : inOrder) {
        if (rule->kind == ValueKind::nonEmptyText && value.empty())
            misuse(std::string(rule->name) + ": empty " + rule->valueWords);
        if (rule->kind == ValueKind::count || rule->kind == ValueKind::decimal)
            parsed.numbers[rule->name] = checkedNumber(*rule, value, rule->name);
    }
    return parsed;
}

namespace {

// Width of the left part, its two leading blanks included: "  --version" is 11 characters and gets
// 9 blanks, while "  --threads [FIRST:]LAST" is 24, so its help starts on the next line.
constexpr std::size_t helpColumn = 20;

// "  --name VALUE" then the help, its later lines under its first; after a
// name too long for the column, the help starts on the next line.
std::string optionLine(const std::string& left, const std::string& help) {
    std::string line = "  " + left;
    if (line.size() < helpColumn)
        line += std::string(helpColumn - line.size(), ' ');
    else
        line += "\n" + std::string(helpColumn, ' ');
    for (const char c : help) {
        line += c;
        if (c == '\n') line += std::string(helpColumn, ' ');
    }
    return line + "\n";
}

}  // namespace

std::string helpText(const OptionGrammar& grammar) {
    std::string help = std::string(grammar.usage) + "\n";
    if (*grammar.about != '\0') help += std::string(grammar.about) + "\n";
    help += "\nOptions:\n";
    bool valueTaken = false;
    for (const OptionRule& rule : grammar.options) {
        std::string left = rule.name;
        if (*rule.valueName != '\0') left += std::string(" ") + rule.valueName;
        help += optionLine(left, rule.help);
        valueTaken = valueTaken || rule.kind != ValueKind::none;
    }
    help += optionLine("-h, --help", "this text");
    help += optionLine("--version", "the program's version (alone on the command line)");
    if (valueTaken)
        help +=
            "Each option that takes a value is also accepted as --option=value, the form for a\n"
            "value that starts with \"--\".\n";
    if (*grammar.notes != '\0') help += std::string(grammar.notes) + "\n";
    if (grammar.moreHelp) help += "\n" + grammar.moreHelp();
    // One line end is dropped because answerCommandLine prints the text with its own.
    if (!help.empty() && help.back() == '\n') help.pop_back();
    return help;
}

void printVersion(const char* programName) {
    std::printf("%s %s\n", programName, programVersion);
    flushConsole();
}

// An empty result tells the caller to go on; a number is the exit status to return. With speaks
// false the answer is the same but nothing is printed, so ranks other than the root can follow
// silently.
std::optional<int> answerCommandLine(const OptionGrammar& grammar,
                                     const std::vector<std::string>& arguments,
                                     const std::function<void(const ParsedOptions&)>& take,
                                     bool speaks) {
    try {
        const ParsedOptions parsed = parseOptions(grammar, arguments);
        if (parsed.version) {
            if (speaks) printVersion(grammar.program);
            return 0;
        }
        if (parsed.help) {
            if (speaks) {
                std::printf("%s\n", helpText(grammar).c_str());
                flushConsole();
            }
            return 0;
        }
        // Called inside the try, so a UsageError from the caller's own checks ends like one from
        // the parser: message, usage and status 2. Other exceptions pass through.
        take(parsed);
        return std::nullopt;
    } catch (const UsageError& error) {
        // The message may quote an argument: escaped where it was quoted, so a
        // control character cannot end the line or drive the terminal.
        if (speaks)
            std::fprintf(stderr, "%s: %s\n%s\n", grammar.program, error.what(),
                         helpText(grammar).c_str());
        return 2;
    }
}
