// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli: the program's computations for scripts and diagnostics.
//
//   zentrav-cli COMMAND [ARGS...]
//   zentrav-cli --help | COMMAND --help
//
// Each command's line is parsed by the syntax it declares (args.h), the same rules for all.
// Exit status 0 on success, 2 on a wrong command line (one line on standard error); a command may
// give other statuses of its own (its --help says which).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/error.h"

namespace zentrav::cli {

namespace {

constexpr const char* kProgram = "zentrav-cli";

std::vector<Command> commandTable() {
    std::vector<Command> table;
    addAngleCommands(table);
    addGeoCommands(table);
    addGpsCommands(table);
    addTableCommands(table);
    addTrackCommands(table);
    addMapCommands(table);
    return table;
}

void printUsage(const std::vector<Command>& table) {
    std::cout << "usage: " << kProgram << " COMMAND [ARGS...]\n\n"
              << "Coordinate, locator, great-circle and GPS computations of Zentrav.\n\ncommands:\n";
    for (const Command& c : table) {
        std::string line = "  " + c.name + " " + usageLine(c.syntax);
        if (line.size() < 34) line.resize(34, ' ');
        std::cout << line << "  " << c.summary << "\n";
    }
    std::cout << "\n" << kProgram << " COMMAND --help shows the details of a command.\n"
              << "Options go anywhere among the arguments and take their value as --opt VALUE or\n"
              << "--opt=VALUE. -- ends the options: an argument that begins with '-' comes after it\n"
              << "(a negative number such as -3.7 is an argument anyway).\n";
}

void printCommandHelp(const Command& c) {
    std::cout << "usage: " << kProgram << " " << c.name << " " << usageLine(c.syntax) << "\n\n"
              << c.summary << "\n" << (c.help.empty() ? "" : "\n" + c.help + "\n") << "\noptions:\n"
              << optionList(c.syntax);
}

// A message on one line, whatever the words it quotes hold (a line end typed into an argument).
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

int run(int argc, char** argv) {
    const std::vector<Command> table = commandTable();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kProgram << ": no command given (try '" << kProgram << " --help')\n";
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(table);
        return kExitOk;
    }
    for (const Command& c : table) {
        if (c.name != args[0]) continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (asksForHelp(rest)) {
            printCommandHelp(c);
            return kExitOk;
        }
        try {
            return c.run(parseArgs(c.syntax, c.name, rest));
        } catch (const UsageError& e) {
            std::cerr << kProgram << " " << c.name << ": " << oneLine(e.what()) << "\n";
            return kExitUsage;
        }
    }
    std::cerr << kProgram << ": unknown command '" << oneLine(args[0]) << "' (try '" << kProgram << " --help')\n";
    return kExitUsage;
}

}  // namespace

namespace {

// An exponent too long for a long long stands for this one: far beyond any double either way.
constexpr long long kHugeExponent = 1000000;

// The exponent of a number with one (the digits after e or E), clamped to a size far beyond any
// double's either way.
long long exponentOf(const std::string& token) {
    const std::size_t e = token.find_first_of("eE");
    const char* first = token.data() + e + 1 + (token[e + 1] == '+' ? 1 : 0);
    long long exponent = 0;
    if (std::from_chars(first, token.data() + token.size(), exponent).ec != std::errc{})
        exponent = token[e + 1] == '-' ? -kHugeExponent : kHugeExponent;
    return std::clamp(exponent, -kHugeExponent, kHugeExponent);
}

// The plain decimal a nonzero number with an exponent stands for: "1e-12" gives "0.000000000001",
// "-2.5E3" gives "-2500".
std::string plainDecimal(const std::string& token) {
    const std::size_t e = token.find_first_of("eE");
    const std::string sign = token[0] == '-' ? "-" : "";
    std::string digits;
    long long point = -1;
    for (std::size_t i = (token[0] == '-' || token[0] == '+') ? 1 : 0; i < e; ++i) {
        if (token[i] == '.') point = static_cast<long long>(digits.size());
        else digits += token[i];
    }
    if (point < 0) point = static_cast<long long>(digits.size());
    point += exponentOf(token);
    const long long size = static_cast<long long>(digits.size());
    if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (point >= size) return sign + digits + std::string(static_cast<std::size_t>(point - size), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

// The number of a token in the usual forms, or nothing. A plain decimal reads exactly as VAL reads
// it; one with an exponent reads as the plain decimal it stands for, so that "2.5e3" and "2500"
// give the same value and the same attributes. Beyond the range of a double is no number (rather
// than infinity); below its smallest value, and any zero, is a zero of the sign written.
std::optional<Number> readNumber(const std::string& token) {
    if (token.empty() || scanNumber(token) != token.size()) return std::nullopt;
    if (token.find_first_of("eE") == std::string::npos) {
        const Number n = VAL(token);
        return std::isfinite(n.value()) ? std::optional<Number>(n) : std::nullopt;
    }
    const Number zero = VAL(token[0] == '-' ? "-0" : "0");
    const std::size_t e = token.find_first_of("eE");
    const std::size_t lead = token.find_first_of("123456789");
    if (lead > e) return zero;
    double v = 0;
    const char* first = token.data() + (token[0] == '+' ? 1 : 0);  // from_chars takes no plus sign
    if (std::from_chars(first, token.data() + token.size(), v).ec == std::errc::result_out_of_range) {
        // Too large or too small: the place of the first significant digit decides.
        const long long point = static_cast<long long>(std::min(token.find('.'), e));
        const bool tooLarge = exponentOf(token) + point - static_cast<long long>(lead) > 0;
        return tooLarge ? std::nullopt : std::optional<Number>(zero);
    }
    return VAL(plainDecimal(token));
}

}  // namespace

Number numberArg(const std::string& token, const std::string& what) {
    const std::optional<Number> n = readNumber(token);
    if (!n) throw UsageError("not a number: '" + token + "' (expected " + what + ")");
    return *n;
}

int wholeArg(const std::string& token, const std::string& what, int lo, int hi) {
    const std::optional<Number> n = readNumber(token);
    const double v = n ? n->value() : std::nan("");
    if (!(v >= lo && v <= hi) || v != std::trunc(v))
        throw UsageError("not " + what + ": '" + token + "' (expected " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ")");
    return static_cast<int>(v);
}

void printLine(const std::string& bytes) {
    const std::string text = toUtf8(bytes) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string extensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

}  // namespace zentrav::cli

int main(int argc, char** argv) {
    try {
        return zentrav::cli::run(argc, argv);
    } catch (const zentrav::RuntimeError& error) {
        // The report's first lines, on one line: what failed, where, and on what.
        std::string text = error.description();
        if (!error.operation().empty()) text += " (" + error.operation() + ")";
        for (const zentrav::ErrorArgument& arg : error.arguments()) text += ": " + arg.value;
        std::cerr << "zentrav-cli: " << zentrav::toUtf8(text) << "\n";
        return 1;
    }
}
