// SPDX-License-Identifier: GPL-3.0-or-later
// The one command-line parser of zentrav-cli. Each command declares its options and arguments (a
// Syntax) and gets them parsed (ParsedArgs); its usage line and the list of options of its --help
// come from the same declaration.
//
// Its own rather than CLI11 (Debian's libcli11-dev): CLI11 words its errors its own way ("The
// following argument was not expected: --x", "--size: 1 required INT missing"), ends with exit
// statuses of its own (106, 109, ...) and lays out its own help, while scripts rely on the
// messages and the exit status 2 of this program. Rewording each of CLI11's errors would take
// more code than this parser.
//
// The rules, the same for every command:
//   --opt VALUE and --opt=VALUE (-o FILE and -o=FILE) anywhere among the arguments;
//   -- ends the options: every word after it is an argument;
//   a word beginning with "-" and a digit or a point ("-3.7", "-.5", "-33.9 18.4") is an argument,
//   as is "-" alone (standard input or output);
//   --help or -h anywhere before -- asks for the command's help;
//   an unknown option, a missing value, an option given twice that is not repeatable, two options
//   that exclude each other and a wrong number of arguments are usage errors (exit status 2) whose
//   one line quotes the word and says what would be right.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrav::cli {

// A wrong command line: the message quotes the bad token and says what would be right.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Option {
    std::string name;          // "--size", "-o"
    std::string value;         // the value's name in the usage line ("PIXELS"); empty: a flag
    std::string what;          // what the value is, in messages: "'--size' needs a value (pixels)"
    std::string help;          // its line in the list of options of --help
    bool repeatable = false;   // may be given more than once; every value is kept
    bool nonEmpty = false;     // an empty value counts as none ("--dir ''" is no folder)
    std::string brief;         // the value's name in the list of an unknown option's message, when not `value`
    std::string excludes;      // the option declared just before, which cannot go with this one
};

enum class Arity {
    One,       // NAME
    Optional,  // [NAME]
    Any,       // [NAME...]: none or more
    Some,      // NAME...: one or more
};

struct Argument {
    std::string name;
    Arity arity = Arity::One;
};

// A command's options and arguments, declared in the order of its usage line:
//   Syntax().option("--size", "PIXELS", "pixels", "the side of the picture").flag("--grid", "adds the fields")
//           .argument("FROM", Arity::Optional).argument("TO", Arity::Any)
// The modifiers (brief, nonEmpty, repeatable, excludes) apply to the option declared last.
struct Syntax {
    Syntax& flag(std::string name, std::string help);
    Syntax& option(std::string name, std::string value, std::string what, std::string help);
    Syntax& brief(std::string name);
    Syntax& nonEmpty();
    Syntax& repeatable();
    Syntax& excludes(std::string previous);
    Syntax& argument(std::string name, Arity arity = Arity::One);
    Syntax& missing(std::string message);
    Syntax& extra(std::string hint);

    std::vector<Option> options;
    std::vector<Argument> arguments;
    std::string missingMessage;  // the message for too few arguments, when not "expected N arguments, got M"
    std::string extraHint;       // said after "unexpected argument 'X'": "(one log at most)"
};

// What a command line gave: the options by name and the arguments in order.
class ParsedArgs {
public:
    ParsedArgs() = default;
    // A flag given, or an option given with a value.
    bool has(std::string_view option) const;
    // The value of an option given once at most; nothing when it was not given.
    std::optional<std::string> value(std::string_view option) const;
    // The values of a repeatable option, in the order given.
    const std::vector<std::string>& values(std::string_view option) const;
    const std::vector<std::string>& arguments() const { return arguments_; }

private:
    friend ParsedArgs parseArgs(const Syntax&, const std::string&, const std::vector<std::string>&);
    const std::vector<std::string>& given(std::string_view option) const;

    std::map<std::string, std::vector<std::string>, std::less<>> options_;  // every declared option
    std::vector<std::string> arguments_;
};

// The words after the command's name, parsed by its syntax; UsageError on a wrong command line.
// `command` names the command in messages ("try 'zentrav-cli export --help'").
ParsedArgs parseArgs(const Syntax& syntax, const std::string& command, const std::vector<std::string>& words);

// Whether the words ask for help: --help or -h before any --.
bool asksForHelp(const std::vector<std::string>& words);

// The usage line after the command's name: "[--precision N] LAT LON".
std::string usageLine(const Syntax& syntax);

// The list of options of --help, one a line, --help and -- included.
std::string optionList(const Syntax& syntax);

}  // namespace zentrav::cli
