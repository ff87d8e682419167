// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion of zentrav-cli (resources/completion/zentrav-cli), driven as bash drives it:
// bash-completion loaded, the command line cut into COMP_WORDS as readline cuts it (at blanks and
// around '='), the completion function called, COMPREPLY read back. The cases run in a folder of
// files of every kind the arguments take, with the built zentrav-cli on the PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// $1: the folder to work in; then one command line a word, each completed with the cursor at its
// end and answered by one line of the sorted candidates. A word "!COMMAND" runs COMMAND instead.
constexpr const char* kHarness = R"sh(
source /usr/share/bash-completion/bash_completion
source "$ZENTRAV_COMPLETION"
cd "$1" || exit 1
shift
for line in "$@"; do
  if [[ $line == "!"* ]]; then eval "${line#!}"; continue; fi
  COMP_LINE=$line
  COMP_POINT=${#COMP_LINE}
  COMP_WORDS=()
  word=""
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $c == "=" ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("=")
      word=""
    else
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zentrav_cli
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
  echo
done
)sh";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class Completion : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"gps.dbf", "MARKER.DBF", "notes.txt", "drive.nmea", "trip.svg", "trip.png", "t.gpx",
                                 "t.kml", "t.geojson", "t.json", "t.csv"})
            test::writeFile(work.file(name), "");
        std::filesystem::create_directory(work.file("logs"));
    }

    // The candidates for each command line, one string each: "a b c " (empty: none).
    std::vector<std::string> complete(const std::vector<std::string>& commandLines, const std::string& binDir) {
        std::vector<std::string> args = {"-c", kHarness, "harness", work.path()};
        args.insert(args.end(), commandLines.begin(), commandLines.end());
        const test::ProcessResult r = test::run(
            "/bin/bash", args,
            {{"PATH", binDir + ":/usr/bin:/bin"},
             {"ZENTRAV_COMPLETION", std::string(ZENTRAV_SOURCE_DIR) + "/resources/completion/zentrav-cli"}});
        EXPECT_TRUE(r.exited && r.status == 0) << r.err;
        EXPECT_EQ(r.err, "");
        return lines(r.out);
    }
    std::vector<std::string> complete(const std::vector<std::string>& commandLines) {
        return complete(commandLines, std::string(ZENTRAV_BINARY_DIR) + "/src");
    }

    test::TempDir work;
};

TEST_F(Completion, CommandsOptionsValuesAndFilesByKind) {
    const struct {
        const char* name;
        const char* line;
        const char* candidates;
    } cases[] = {
        {"command by its start", "zentrav-cli ex", "export "},
        {"values of an option", "zentrav-cli export --format ", "csv geojson gpx kml "},
        {"values after --opt=", "zentrav-cli export --format=g", "geojson gpx "},
        {"export -o: the formats' extensions", "zentrav-cli export -o ", "logs t.csv t.geojson t.gpx t.json t.kml "},
        {"export -o=: the same", "zentrav-cli export -o=", "logs t.csv t.geojson t.gpx t.json t.kml "},
        {"export's log: tables", "zentrav-cli export ", "MARKER.DBF gps.dbf logs "},
        {"--markers: tables", "zentrav-cli export --markers ", "MARKER.DBF gps.dbf logs "},
        {"--markers=: tables", "zentrav-cli plot --markers=", "MARKER.DBF gps.dbf logs "},
        {"an option's value skipped", "zentrav-cli export --split-gap 300 ", "MARKER.DBF gps.dbf logs "},
        {"after --, arguments only", "zentrav-cli export -- ", "MARKER.DBF gps.dbf logs "},
        {"plot -o: pictures", "zentrav-cli plot -o ", "logs trip.png trip.svg "},
        {"stats: a table", "zentrav-cli stats ", "MARKER.DBF gps.dbf logs "},
        {"dbf: a table", "zentrav-cli dbf ", "MARKER.DBF gps.dbf logs "},
        {"nmea: any file", "zentrav-cli nmea --lines ",
         "MARKER.DBF drive.nmea gps.dbf logs notes.txt t.csv t.geojson t.gpx t.json t.kml trip.png trip.svg "},
        {"--dir: folders", "zentrav-cli nmea --dir ", "logs "},
        {"watch: the ports", "zentrav-cli watch ", "COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9 "},
        {"watch: a port by its start", "zentrav-cli watch COM", "COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9 "},
        {"watch: nothing after the port", "zentrav-cli watch COM4 ", ""},
        {"options of a command", "zentrav-cli path -", "--ellipsoid --help "},
        {"a number: nothing", "zentrav-cli locator --precision ", ""},
        {"a position: nothing", "zentrav-cli convert ", ""},
        {"an unknown command: nothing", "zentrav-cli nosuch ", ""},
    };
    std::vector<std::string> commandLines;
    for (const auto& c : cases) commandLines.push_back(c.line);
    const std::vector<std::string> got = complete(commandLines);
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], cases[i].candidates) << cases[i].name << ": '" << cases[i].line << "'";
}

// Every command that 'zentrav-cli --help' lists completes, and every option of each command's
// usage line: the completion reads them from there.
TEST_F(Completion, EveryCommandAndOptionOfTheHelpCompletes) {
    const std::string cli = test::builtProgram("zentrav-cli");
    const test::ProcessResult help = test::run(cli, {"--help"});
    std::vector<std::string> commands;
    bool inList = false;
    for (const std::string& line : lines(help.out)) {
        if (line == "commands:") inList = true;
        else if (inList && line.empty()) break;
        else if (inList && line.rfind("  ", 0) == 0) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    ASSERT_FALSE(commands.empty()) << help.out;
    std::vector<std::string> commandLines = {"zentrav-cli "};
    for (const std::string& command : commands) commandLines.push_back("zentrav-cli " + command + " -");
    const std::vector<std::string> got = complete(commandLines);
    ASSERT_EQ(got.size(), commandLines.size());
    for (const std::string& command : commands)
        EXPECT_NE((" " + got[0]).find(" " + command + " "), std::string::npos) << command << " in: " << got[0];
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string usage = test::run(cli, {commands[i], "--help"}).out;
        const std::string first = usage.substr(0, usage.find('\n'));
        std::istringstream words(first);
        for (std::string word; words >> word;) {
            word.erase(0, word.find_first_not_of("[|"));
            word = word.substr(0, word.find_first_of("]="));
            if (word.size() < 2 || word[0] != '-' || word == "-") continue;
            EXPECT_NE((" " + got[i + 1]).find(" " + word + " "), std::string::npos)
                << commands[i] << " " << word << " in: " << got[i + 1];
        }
    }
}

// A program with a command and options this file has never heard of, written in the forms a new
// option parser prints (--opt=VALUE), completes all the same; when the program file is replaced,
// the next completion reads its new help.
TEST_F(Completion, NewCommandsAndOptionFormsAreReadFromTheHelp) {
    test::TempDir bin;
    const std::string program = bin.file("zentrav-cli");
    test::writeFile(program, R"(#!/bin/sh
case "$1 $2" in
  "--help "*) printf 'usage: zentrav-cli COMMAND [ARGS...]\n\ncommands:\n  home [--set=LOCATOR] [--unit km|mi] TRACK.gpx  the home station\n  dms ANGLE  degrees\n\nmore\n' ;;
  "home --help") printf 'usage: zentrav-cli home [--set=LOCATOR] [--unit km|mi] TRACK.gpx\n' ;;
  "dms --help") printf 'usage: zentrav-cli dms ANGLE\n' ;;
esac
)");
    chmod(program.c_str(), 0755);
    test::writeFile(bin.file("next"), "#!/bin/sh\nprintf 'usage: zentrav-cli COMMAND\\n\\ncommands:\\n  map FILE  a map\\n\\n'\n");
    chmod(bin.file("next").c_str(), 0755);
    const std::vector<std::string> got =
        complete({"zentrav-cli ", "zentrav-cli home -", "zentrav-cli home --unit ", "zentrav-cli home --set=J",
                  "zentrav-cli home ", "zentrav-cli home --set=JM19 ", "!mv " + bin.file("next") + " " + program,
                  "zentrav-cli "},
                 bin.path().substr(0, bin.path().size() - 1));
    const std::vector<std::string> expected = {
        "--help dms home ", "--help --set= --unit ", "km mi ", "", "logs t.gpx ", "logs t.gpx ", "--help map ",
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zentrav
