// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages as the build makes them from docs/man: read by mandoc's lint, and the page of
// zentrav-cli held against the program's own help, so that a command or an option added to the
// program and not to its manual is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

std::string page(const std::string& name) { return std::string(ZENTRAV_BINARY_DIR) + "/data/man/" + name + ".1"; }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(Manual, PagesLintCleanInMandoc) {
    std::vector<std::string> pages = {"zentrav-cli"};
#ifdef ZENTRAV_GUI_PAGES
    pages.push_back("zentrav");
#endif
    for (const std::string& name : pages) {
        const test::ProcessResult lint = test::run("/usr/bin/mandoc", {"-T", "lint", "-W", "warning", page(name)});
        EXPECT_TRUE(lint.exited && lint.status == 0) << name << "\n" << lint.out << lint.err;
        EXPECT_EQ(lint.out + lint.err, "") << name;
        // And it reads as a page: its name, and the sections a manual page has.
        const std::string text = test::readFile(page(name));
        EXPECT_NE(text.find("\n.TH \"" + name + "\" \"1\""), std::string::npos) << name;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT", "FILES", "SEE ALSO"})
            EXPECT_NE(text.find(std::string("\n.SH \"") + section + "\"\n"), std::string::npos) << name << ": " << section;
    }
}

// Each command of 'zentrav-cli --help' has its section under COMMANDS, headed by its usage line,
// and each option of that line is a term of the section; no section names a command that is gone.
TEST(Manual, CliPageDocumentsEveryCommandAndOptionOfTheHelp) {
    const std::string cli = test::builtProgram("zentrav-cli");
    const test::ProcessResult help = test::run(cli, {"--help"});
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> commands;
    bool inList = false;
    for (const std::string& line : lines(help.out)) {
        if (line == "commands:") inList = true;
        else if (inList && line.empty()) break;
        else if (inList && line.rfind("  ", 0) == 0) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    ASSERT_GE(commands.size(), 10u) << help.out;

    // The page's command sections: heading (quotes written \(dq) and the lines up to the next one.
    const std::vector<std::string> roff = lines(test::readFile(page("zentrav-cli")));
    std::map<std::string, std::string> headings, bodies;
    std::string current;
    bool inCommands = false;
    for (const std::string& line : roff) {
        if (line.rfind(".SH ", 0) == 0) {
            inCommands = line == ".SH \"COMMANDS\"";
            current.clear();
        } else if (inCommands && line.rfind(".SS \"", 0) == 0) {
            std::string heading = line.substr(5, line.size() - 6);
            for (std::size_t at; (at = heading.find("\\(dq")) != std::string::npos;) heading.replace(at, 4, "\"");
            current = heading.substr(0, heading.find(' '));
            headings[current] = heading;
            bodies[current] = "\n";
        } else if (!current.empty()) {
            bodies[current] += line + "\n";
        }
    }

    const std::regex option(R"((^|[\[ |])(-{1,2}[a-z][a-z0-9-]*))");
    for (const std::string& command : commands) {
        const test::ProcessResult usage = test::run(cli, {command, "--help"});
        const std::string first = usage.out.substr(0, usage.out.find('\n'));
        const std::string synopsis = first.substr(std::string("usage: zentrav-cli ").size());
        ASSERT_TRUE(headings.count(command)) << "no section for '" << command << "'";
        EXPECT_EQ(headings[command], synopsis) << command;
        for (auto it = std::sregex_iterator(synopsis.begin(), synopsis.end(), option); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[2];
            EXPECT_NE(bodies[command].find("\n\\fB" + name + "\\fR"), std::string::npos)
                << "'" << command << " " << name << "' is not a term of its section";
        }
    }
    for (const auto& [name, heading] : headings)
        EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end()) << "a section for no command: " << heading;
}

}  // namespace
}  // namespace zentrav
