// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line companion: one table of subcommands, each with the syntax of its command line,
// parsed in one place (main.cpp, through args.h). Each group of subcommands lives in its own file
// and adds itself to the table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "core/number.h"
#include "core/text.h"
#include "track/markup.h"

namespace zentrav::cli {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

struct Command {
    std::string name;
    std::string summary;  // one line for the list of commands
    std::string help;     // the rest of --help, before the list of options
    Syntax syntax;        // its options and arguments: the usage line and the option list come from it
    // Runs with the command line parsed by the syntax (texts UTF-8 as given); returns the exit status.
    std::function<int(const ParsedArgs& args)> run;
};

// The groups of subcommands.
void addAngleCommands(std::vector<Command>& table);
void addGeoCommands(std::vector<Command>& table);
void addGpsCommands(std::vector<Command>& table);
void addTableCommands(std::vector<Command>& table);
void addTrackCommands(std::vector<Command>& table);
void addMapCommands(std::vector<Command>& table);

// The home locator (`home`) for a FROM left out, as a locator text; UsageError when none is set,
// RuntimeError when the settings file holds a text that is no locator.
std::string homeLocatorArg(const std::string& command);

// Argument helpers, each throwing UsageError that quotes the token.
// A number in the usual forms of scripts: optional sign, digits with at most one point, optionally
// an exponent ("1e-12", "-2.5E3"). A plain decimal reads as VAL reads it ("-0" keeps its sign); one
// with an exponent as the plain decimal it stands for. Every numeric argument goes through here.
Number numberArg(const std::string& token, const std::string& what);
// The extension of a file's name in lower case ("png" of "Trip.PNG"); empty when it has none.
std::string extensionOf(const std::string& path);
// A whole number from lo to hi, in the same forms ("9600", "9.6e3"); the error names `what`.
int wholeArg(const std::string& token, const std::string& what, int lo, int hi);

// A JSON string of program text (single-byte), as UTF-8 with the JSON escapes: the one JSON
// string writer of every output (track/markup.h).
inline std::string jsonString(const std::string& bytes) { return jsonQuoted(toUtf8(bytes)); }

// Writes one line of program text (single-byte) to standard output as UTF-8.
void printLine(const std::string& bytes);

}  // namespace zentrav::cli
