// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line parser of zentrav-cli (see args.h for its rules and why it is our own).
#include "cli/args.h"

#include <algorithm>
#include <limits>

namespace zentrav::cli {

namespace {

// After this word, every word is an argument, even a word that looks like an option.
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kShortHelp = "-h";
// The largest count of arguments when an Any or Some argument puts no limit on it.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kOptionColumn = 24;  // where the descriptions of the option list begin

// "-o", "--grid", "--size=800"; not "-" alone, and not a negative number or a text that begins
// with one ("-3.7", "-.5", "-33.9 18.4"): those are arguments.
bool looksLikeOption(const std::string& word) {
    // "-" alone and "-5" are arguments. "-x" and "--5" are options, because their second character
    // is not a digit or a dot.
    if (word.size() < 2 || word[0] != '-') return false;
    return !(word[1] == '.' || (word[1] >= '0' && word[1] <= '9'));
}

// Linear search; null when the name was not declared, which parseArgs reports as an unknown
// option.
const Option* findOption(const Syntax& syntax, std::string_view name) {
    for (const Option& o : syntax.options)
        if (o.name == name) return &o;
    return nullptr;
}

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// "--format F, --markers FILE, --split-gap SECONDS or -o FILE"; "only --help" for a command
// without options.
std::string expectedOptions(const Syntax& syntax) {
    if (syntax.options.empty()) return "only --help";
    std::string list;
    for (std::size_t k = 0; k < syntax.options.size(); ++k) {
        const Option& o = syntax.options[k];
        // With three options this joins them as "a, b or c": "or" goes before the last one only.
        if (k > 0) list += k + 1 == syntax.options.size() ? " or " : ", ";
        list += o.name;
        // The brief name, when set, takes the place of the value name in this list.
        if (!o.value.empty()) list += " " + (o.brief.empty() ? o.value : o.brief);
    }
    return list;
}

std::size_t fewestArguments(const Syntax& syntax) {
    // One and Some each need one word at least; Optional and Any need none.
    return static_cast<std::size_t>(std::count_if(syntax.arguments.begin(), syntax.arguments.end(), [](const Argument& a) {
        return a.arity == Arity::One || a.arity == Arity::Some;
    }));
}

std::size_t mostArguments(const Syntax& syntax) {
    std::size_t most = 0;
    for (const Argument& a : syntax.arguments) {
        // A single Any or Some argument removes the upper limit.
        if (a.arity == Arity::Any || a.arity == Arity::Some) return kUnbounded;
        ++most;
    }
    return most;
}

// "expected 2 arguments, got 1 (try 'zentrav-cli locator --help')"
std::string tooFew(const Syntax& syntax, const std::string& command, std::size_t got) {
    // A command's own message replaces the counted wording.
    if (!syntax.missingMessage.empty()) return syntax.missingMessage;
    const std::size_t fewest = fewestArguments(syntax);
    const std::size_t most = mostArguments(syntax);
    std::string expected = std::to_string(fewest);
    // Example: with fewest 1 and most 2 this gives "1 or 2"; with most 3 it gives "1 to 3"; with
    // equal counts only the number is shown.
    if (most == kUnbounded) expected = "at least " + expected;
    else if (most == fewest + 1) expected += " or " + std::to_string(most);
    else if (most > fewest) expected += " to " + std::to_string(most);
    return "expected " + expected + " arguments, got " + std::to_string(got) + " (try 'zentrav-cli " + command +
           " --help')";
}

// has() throws logic_error for an undeclared name, so excludes must name a declared option.
void checkExclusions(const Syntax& syntax, const ParsedArgs& parsed) {
    for (const Option& o : syntax.options)
        if (!o.excludes.empty() && parsed.has(o.name) && parsed.has(o.excludes))
            throw UsageError(quoted(o.excludes) + " and " + quoted(o.name) + " exclude each other");
}

}  // namespace

// A flag has no value name, so parseArgs refuses "--flag=x" and takes no word after it.
Syntax& Syntax::flag(std::string name, std::string help) { return option(std::move(name), {}, {}, std::move(help)); }

Syntax& Syntax::option(std::string name, std::string value, std::string what, std::string help) {
    Option& o = options.emplace_back();
    o.name = std::move(name);
    o.value = std::move(value);
    o.what = std::move(what);
    o.help = std::move(help);
    return *this;
}

// This modifier, and those below it, change the option added last. Each must come after option or
// flag.
Syntax& Syntax::brief(std::string name) {
    options.back().brief = std::move(name);
    return *this;
}

Syntax& Syntax::nonEmpty() {
    options.back().nonEmpty = true;
    return *this;
}

Syntax& Syntax::repeatable() {
    options.back().repeatable = true;
    return *this;
}

Syntax& Syntax::excludes(std::string previous) {
    options.back().excludes = std::move(previous);
    return *this;
}

Syntax& Syntax::argument(std::string name, Arity arity) {
    arguments.push_back(Argument{std::move(name), arity});
    return *this;
}

Syntax& Syntax::missing(std::string message) {
    missingMessage = std::move(message);
    return *this;
}

Syntax& Syntax::extra(std::string hint) {
    extraHint = std::move(hint);
    return *this;
}

// A flag that was given stores an empty string, so its vector is not empty and has() is true.
bool ParsedArgs::has(std::string_view option) const { return !given(option).empty(); }

std::optional<std::string> ParsedArgs::value(std::string_view option) const {
    const std::vector<std::string>& v = given(option);
    if (v.empty()) return std::nullopt;
    // The last value given, which for a repeatable option is its final occurrence.
    return v.back();
}

const std::vector<std::string>& ParsedArgs::values(std::string_view option) const { return given(option); }

const std::vector<std::string>& ParsedArgs::given(std::string_view option) const {
    const auto it = options_.find(option);
    // A command asks only for the options it declared: anything else is a slip of its own code.
    if (it == options_.end()) throw std::logic_error("option not declared: " + std::string(option));
    return it->second;
}

// Needs no syntax. "--help" before "--" counts even when it stands where an option's value would
// be, but "-- --help" does not.
bool asksForHelp(const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        if (w == kEndOfOptions) return false;
        if (w == kHelp || w == kShortHelp) return true;
    }
    return false;
}

ParsedArgs parseArgs(const Syntax& syntax, const std::string& command, const std::vector<std::string>& words) {
    ParsedArgs parsed;
    // Each declared option starts with an empty entry, so given() accepts every declared name and
    // has() is false until the option is seen.
    for (const Option& o : syntax.options) parsed.options_[o.name];
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Once "--" has been seen, a later "--" is also an argument.
        if (optionsEnded || !looksLikeOption(word)) {
            parsed.arguments_.push_back(word);
            continue;
        }
        if (word == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        // "--size=800" splits into "--size" and "800". Without '=', find returns npos and the name
        // is the whole word.
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        // Help takes no value: "--help=x" is refused here.
        if (name == kHelp || name == kShortHelp) throw UsageError(quoted(name) + " takes no value (got " + quoted(word) + ")");
        const Option* option = findOption(syntax, name);
        if (!option) throw UsageError("unknown option " + quoted(name) + " (expected " + expectedOptions(syntax) + ")");
        // Builds the error only when it is thrown, with the option's what text, or its value name
        // when what is empty.
        const auto noValue = [&] {
            return UsageError(quoted(name) + " needs a value (" + (option->what.empty() ? option->value : option->what) + ")");
        };
        std::string value;
        if (option->value.empty()) {
            if (equals != std::string::npos) throw UsageError(quoted(name) + " takes no value (got " + quoted(word) + ")");
        } else if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            value = words[++i];  // whatever it looks like: "--split-gap -5" is a gap of -5
        } else {
            throw noValue();
        }
        // Refuses both "--format=" and an empty next word for options marked nonEmpty.
        if (option->nonEmpty && value.empty()) throw noValue();
        std::vector<std::string>& given = parsed.options_[name];
        // A second occurrence is refused unless the option is repeatable.
        if (!given.empty() && !option->repeatable) throw UsageError(quoted(name) + " given twice (expected once at most)");
        given.push_back(value);
    }
    // Run after every word has been read, so the order of the two excluded options does not
    // matter.
    checkExclusions(syntax, parsed);
    const std::size_t count = parsed.arguments_.size();
    if (count < fewestArguments(syntax)) throw UsageError(tooFew(syntax, command, count));
    const std::size_t most = mostArguments(syntax);
    // arguments_[most] is the first extra word. Example: with most 2 and three arguments, the
    // third word is named.
    if (count > most)
        throw UsageError("unexpected argument " + quoted(parsed.arguments_[most]) +
                         (syntax.extraHint.empty() ? "" : " " + syntax.extraHint));
    return parsed;
}

std::string usageLine(const Syntax& syntax) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < syntax.options.size(); ++k) {
        const Option& o = syntax.options[k];
        const std::string written = o.value.empty() ? o.name : o.name + " " + o.value;
        // An option that excludes the one before it is its alternative: [--lines | --read-size N].
        if (k > 0 && o.excludes == syntax.options[k - 1].name) parts.back().insert(parts.back().size() - 1, " | " + written);
        else parts.push_back("[" + written + "]");
    }
    for (const Argument& a : syntax.arguments) {
        switch (a.arity) {
        case Arity::One: parts.push_back(a.name); break;
        case Arity::Optional: parts.push_back("[" + a.name + "]"); break;
        case Arity::Any: parts.push_back("[" + a.name + "...]"); break;
        case Arity::Some: parts.push_back(a.name + "..."); break;
        }
    }
    std::string line;
    // Parts are joined with single spaces, and nothing leads the line.
    for (const std::string& p : parts) line += (line.empty() ? "" : " ") + p;
    return line;
}

std::string optionList(const Syntax& syntax) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Option& o : syntax.options) rows.emplace_back(o.value.empty() ? o.name : o.name + " " + o.value, o.help);
    rows.emplace_back("-h, --help", "this help");
    rows.emplace_back("--", "ends the options: every word after it is an argument");
    std::string list;
    for (const auto& [term, help] : rows) {
        std::string line = "  " + term;
        // Example: "  -o FILE" has 9 characters, so 15 spaces pad it to column 24. A term line of
        // 23 or more characters gets two spaces instead.
        line += line.size() + 2 <= kOptionColumn ? std::string(kOptionColumn - line.size(), ' ') : "  ";
        list += line + help + "\n";
    }
    return list;
}

}  // namespace zentrav::cli
