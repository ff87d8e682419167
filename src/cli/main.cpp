// zentrav-cli: the program's computations for scripts and diagnostics.
//
//   zentrav-cli COMMAND [ARGS...]
//   zentrav-cli --help | COMMAND --help
//
// Exit status 0 on success, 2 on a wrong command line (one line on standard error); a command may
// give other statuses of its own (its --help says which).
#include <cstdio>
#include <iostream>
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
    return table;
}

void printUsage(const std::vector<Command>& table) {
    std::cout << "usage: " << kProgram << " COMMAND [ARGS...]\n\n"
              << "Coordinate, locator, great-circle and GPS computations of Zentrav.\n\ncommands:\n";
    for (const Command& c : table) {
        std::string line = "  " + c.name + " " + c.synopsis;
        if (line.size() < 34) line.resize(34, ' ');
        std::cout << line << "  " << c.summary << "\n";
    }
    std::cout << "\n" << kProgram << " COMMAND --help shows the details of a command.\n";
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
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (const std::string& a : rest)
            if (a == "--help" || a == "-h") {
                std::cout << "usage: " << kProgram << " " << c.name << " " << c.synopsis << "\n\n"
                          << c.summary << "\n" << (c.help.empty() ? "" : "\n" + c.help + "\n");
                return kExitOk;
            }
        try {
            return c.run(rest);
        } catch (const UsageError& e) {
            std::cerr << kProgram << " " << c.name << ": " << e.what() << "\n";
            return kExitUsage;
        }
    }
    std::cerr << kProgram << ": unknown command '" << args[0] << "' (try '" << kProgram << " --help')\n";
    return kExitUsage;
}

}  // namespace

void expectArgs(const std::vector<std::string>& args, std::size_t count, const std::string& command) {
    if (args.size() < count)
        throw UsageError("expected " + std::to_string(count) + " arguments, got " + std::to_string(args.size()) +
                         " (try '" + kProgram + " " + command + " --help')");
    if (args.size() > count) throw UsageError("unexpected argument '" + args[count] + "'");
}

Number numberArg(const std::string& token, const std::string& what) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    bool digit = false, point = false, ok = i < token.size();
    for (; i < token.size() && ok; ++i) {
        if (token[i] >= '0' && token[i] <= '9') digit = true;
        else if (token[i] == '.' && !point) point = true;
        else ok = false;
    }
    if (!ok || !digit) throw UsageError("not a number: '" + token + "' (expected " + what + ")");
    return VAL(token);
}

void printLine(const std::string& bytes) {
    const std::string text = toUtf8(bytes) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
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
