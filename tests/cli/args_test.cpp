// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line parser of zentrav-cli: every form of every kind of option, the end of the
// options, negative numbers as arguments, and each usage error word for word; the usage line and
// the list of options made from a declaration.
#include <gtest/gtest.h>

#include "cli/args.h"

namespace zentrav::cli {
namespace {

// Options of every kind, and a first argument followed by any number.
Syntax everyKind() {
    // Each modifier applies to the option declared just before it. brief("N") gives --size the
    // form the unknown-option list shows ("--size N"), while the usage line keeps PIXELS.
    // repeatable lets --tag come again, excludes pairs --read-size with --lines, and nonEmpty
    // refuses an empty --dir. FROM is required and TO takes any number of words.
    return Syntax()
        .flag("--grid", "adds the fields")
        .option("--size", "PIXELS", "pixels", "the side of the picture")
        .brief("N")
        .option("-o", "FILE", "an output file", "the picture's file")
        .option("--tag", "TEXT", "a text", "a tag, again and again")
        .repeatable()
        .flag("--lines", "a line a read")
        .option("--read-size", "N", "a read size", "reads of N bytes")
        .excludes("--lines")
        .option("--dir", "DIR", "a folder", "the folder")
        .nonEmpty()
        .argument("FROM")
        .argument("TO", Arity::Any);
}

// Two required arguments and no options, so any hyphen word that is not a number is an unknown
// option, and the list it cites is "only --help".
Syntax twoNumbers() { return Syntax().argument("LAT").argument("LON"); }
// An optional FROM before a required TO. One argument fills TO; none gives "expected 1 or 2
// arguments".
Syntax fromAndTo() { return Syntax().flag("--ellipsoid", "on the ellipsoid").argument("FROM", Arity::Optional).argument("TO"); }
// missing() replaces the whole message for no argument. extra() is added in brackets after the
// unexpected-argument message, as the log cases show word for word.
Syntax oneLog() {
    return Syntax().argument("GPS.dbf").missing("no log given (try 'zentrav-cli export --help')").extra("(one log at most)");
}

// What was parsed, in one line: the options given with their values, then the arguments quoted.
std::string shown(const Syntax& syntax, const ParsedArgs& parsed) {
    // Options are written in declaration order, not the order given. Each value of a repeatable
    // option appears as its own name=value, and a flag, whose value placeholder is empty, appears
    // as its name alone. The arguments follow quoted, so an empty one shows as ''.
    std::string out;
    for (const Option& o : syntax.options)
        for (const std::string& v : parsed.values(o.name)) out += o.name + (o.value.empty() ? "" : "=" + v) + " ";
    out += ":";
    for (const std::string& a : parsed.arguments()) out += " '" + a + "'";
    return out;
}

// Each word is quoted, so empty words and words holding line ends can be told apart in a failure
// message.
std::string words(const std::vector<std::string>& w) {
    std::string line;
    for (const std::string& a : w) line += "'" + a + "' ";
    return line;
}

// Every case parses with the command name "sample". A mismatch prints the case's name and its
// quoted words.
TEST(Args, EveryFormOfEveryKindOfOption) {
    const Syntax syntax = everyKind();
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::string parsed;
    } cases[] = {
        {"a value as the next word", {"--size", "800", "JM19"}, "--size=800 : 'JM19'"},
        {"a value after =", {"--size=800", "JM19"}, "--size=800 : 'JM19'"},
        {"an empty value after =", {"--size=", "JM19"}, "--size= : 'JM19'"},
        {"an empty value as the next word", {"--size", "", "JM19"}, "--size= : 'JM19'"},
        {"an = within the value", {"--tag=a=b", "JM19"}, "--tag=a=b : 'JM19'"},
        {"a short option and its next word", {"-o", "map.svg", "JM19"}, "-o=map.svg : 'JM19'"},
        {"a short option with =", {"-o=map.svg", "JM19"}, "-o=map.svg : 'JM19'"},
        {"a flag", {"--grid", "JM19"}, "--grid : 'JM19'"},
        {"options after the arguments", {"JM19", "IN80", "--grid", "--size", "100"}, "--grid --size=100 : 'JM19' 'IN80'"},
        {"options between the arguments", {"JM19", "-o", "m.png", "IN80"}, "-o=m.png : 'JM19' 'IN80'"},
        {"a value that begins with a hyphen", {"--size", "-5", "JM19"}, "--size=-5 : 'JM19'"},
        {"a value that looks like an option", {"-o", "--grid", "JM19"}, "-o=--grid : 'JM19'"},
        {"a repeatable option, both forms", {"--tag", "a", "JM19", "--tag=b"}, "--tag=a --tag=b : 'JM19'"},
        {"-- ends the options", {"--grid", "--", "--size", "-o", "-x"}, "--grid : '--size' '-o' '-x'"},
        {"a second -- is an argument", {"JM19", "--", "--"}, ": 'JM19' '--'"},
        {"negative numbers are arguments", {"-3.7", "-0", "-.5", "-2.5E3", "-1e-12"}, ": '-3.7' '-0' '-.5' '-2.5E3' '-1e-12'"},
        {"a text that begins with a negative number", {"-33.9 18.4", "JM19"}, ": '-33.9 18.4' 'JM19'"},
        {"a hyphen alone is an argument", {"-", "-"}, ": '-' '-'"},
        {"an empty argument", {"", "--grid"}, "--grid : ''"},
        {"a line end within an argument", {"JM19\nIN80"}, ": 'JM19\nIN80'"},
        {"exclusive options, each alone", {"--read-size", "5", "JM19"}, "--read-size=5 : 'JM19'"},
    };
    // A UsageError is caught per case and reported with its message, so one wrong case does not
    // stop the rest of the table.
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(shown(syntax, parseArgs(syntax, "sample", c.words)), c.parsed) << c.name << ": " << words(c.words);
        } catch (const UsageError& e) {
            ADD_FAILURE() << c.name << ": " << words(c.words) << ": " << e.what();
        }
    }
}

// A case that parses is itself a failure, printed with what it parsed. In the two-number syntax -3
// is an argument, so it is refused as unexpected, while -inf and --5 are unknown options. The try
// hint names "sample", the command name handed to parseArgs.
TEST(Args, UsageErrorsWordForWord) {
    const Syntax kinds = everyKind(), two = twoNumbers(), path = fromAndTo(), log = oneLog(), none = Syntax().argument("ANGLE");
    const struct {
        const char* name;
        // A reference to one of the Syntax objects made just above; they outlive the array.
        const Syntax& syntax;
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {"an unknown option", kinds, {"--frob", "JM19"},
         "unknown option '--frob' (expected --grid, --size N, -o FILE, --tag TEXT, --lines, --read-size N or --dir DIR)"},
        {"an unknown option with a value", kinds, {"JM19", "--frob=1"},
         "unknown option '--frob' (expected --grid, --size N, -o FILE, --tag TEXT, --lines, --read-size N or --dir DIR)"},
        {"an unknown short option", two, {"-x", "1", "2"}, "unknown option '-x' (expected only --help)"},
        {"a word of letters after a hyphen", none, {"-inf"}, "unknown option '-inf' (expected only --help)"},
        {"a long option with a digit", none, {"--5"}, "unknown option '--5' (expected only --help)"},
        {"one option of two", path, {"--ellipsoid", "--json", "JM19"}, "unknown option '--json' (expected --ellipsoid)"},
        {"a value missing at the end", kinds, {"JM19", "--size"}, "'--size' needs a value (pixels)"},
        {"a short option's value missing", kinds, {"JM19", "-o"}, "'-o' needs a value (an output file)"},
        {"an empty folder", kinds, {"--dir", "", "JM19"}, "'--dir' needs a value (a folder)"},
        {"an empty folder after =", kinds, {"--dir=", "JM19"}, "'--dir' needs a value (a folder)"},
        {"a flag given a value", kinds, {"--grid=yes", "JM19"}, "'--grid' takes no value (got '--grid=yes')"},
        {"--help given a value", kinds, {"--help=1", "JM19"}, "'--help' takes no value (got '--help=1')"},
        {"an option given twice", kinds, {"--size", "1", "JM19", "--size=2"}, "'--size' given twice (expected once at most)"},
        {"a flag given twice", kinds, {"--grid", "JM19", "--grid"}, "'--grid' given twice (expected once at most)"},
        {"options that exclude each other", kinds, {"--read-size", "5", "JM19", "--lines"},
         "'--lines' and '--read-size' exclude each other"},
        {"the same the other way round", kinds, {"--lines", "--read-size=5", "JM19"},
         "'--lines' and '--read-size' exclude each other"},
        {"no argument, at least one wanted", kinds, {"--grid"}, "expected at least 1 arguments, got 0 (try 'zentrav-cli sample --help')"},
        {"only the end of the options", kinds, {"--"}, "expected at least 1 arguments, got 0 (try 'zentrav-cli sample --help')"},
        {"too few", two, {"1"}, "expected 2 arguments, got 1 (try 'zentrav-cli sample --help')"},
        {"too many", two, {"1", "2", "-3"}, "unexpected argument '-3'"},
        {"too many after --", two, {"--", "1", "2", "--x"}, "unexpected argument '--x'"},
        {"an optional first argument", path, {"--ellipsoid"}, "expected 1 or 2 arguments, got 0 (try 'zentrav-cli sample --help')"},
        {"too many of an optional one", path, {"A", "B", "C"}, "unexpected argument 'C'"},
        {"the command's own words for none", log, {}, "no log given (try 'zentrav-cli export --help')"},
        {"the command's own words for more", log, {"a.dbf", "b.dbf"}, "unexpected argument 'b.dbf' (one log at most)"},
        // An error is the first one met, word by word.
        {"the first error first", kinds, {"--frob", "--size"},
         "unknown option '--frob' (expected --grid, --size N, -o FILE, --tag TEXT, --lines, --read-size N or --dir DIR)"},
    };
    for (const auto& c : cases) {
        try {
            const ParsedArgs parsed = parseArgs(c.syntax, "sample", c.words);
            ADD_FAILURE() << c.name << ": " << words(c.words) << " parsed as " << shown(c.syntax, parsed);
        } catch (const UsageError& e) {
            // The whole message must match. The first error met wins: "--frob" is reported before
            // the value missing after the last "--size".
            EXPECT_EQ(std::string(e.what()), c.error) << c.name << ": " << words(c.words);
        }
    }
}

// asksForHelp finds --help or -h among the words before the first --, whatever else is wrong.
// --helpme and --help=1 are not requests.
TEST(Args, HelpIsAskedAnywhereBeforeTheEndOfOptions) {
    const struct {
        std::vector<std::string> words;
        bool help;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"JM19", "IN80", "--help"}, true},
        {{"--frob", "--help"}, true},       // however wrong the rest
        {{"--size", "--help"}, true},       // even where a value was due
        {{"--", "--help"}, false},          // an argument
        {{"JM19", "--", "-h"}, false},
        {{"--helpme"}, false},
        {{"--help=1"}, false},              // an error of its own
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(asksForHelp(c.words), c.help) << words(c.words);
}

TEST(Args, ValuesAreReadByName) {
    const Syntax syntax = everyKind();
    // Trace: --size=640 gives the value "640". The two --tag values keep their order, the empty
    // one included. -o is declared but absent, so value() gives nullopt rather than throwing.
    const ParsedArgs p = parseArgs(syntax, "sample", {"--size=640", "JM19", "--tag", "x", "--tag", "", "--grid"});
    EXPECT_TRUE(p.has("--grid"));
    EXPECT_FALSE(p.has("--lines"));
    EXPECT_EQ(p.value("--size"), "640");
    EXPECT_EQ(p.value("-o"), std::nullopt);
    EXPECT_EQ(p.values("--tag"), (std::vector<std::string>{"x", ""}));
    EXPECT_TRUE(p.has("--tag")) << "an empty value is a value";
    // A name the command did not declare is a slip in its own code, never "not given".
    EXPECT_THROW(p.has("--gird"), std::logic_error);
    EXPECT_THROW(p.value("--output"), std::logic_error);
}

// The line follows declaration order. Each option sits in brackets with its placeholder, and the
// two exclusive options share one bracket joined by |. Then come the arguments: a required one
// bare, Optional as [NAME], Any as [NAME...] and Some as NAME....
TEST(Args, UsageLineAndOptionListComeFromTheDeclaration) {
    const struct {
        const char* name;
        Syntax syntax;
        std::string usage;
    } cases[] = {
        {"every kind", everyKind(),
         "[--grid] [--size PIXELS] [-o FILE] [--tag TEXT] [--lines | --read-size N] [--dir DIR] FROM [TO...]"},
        {"an optional first argument", fromAndTo(), "[--ellipsoid] [FROM] TO"},
        {"one or more", Syntax().flag("--json", "JSON").argument("TEXT", Arity::Some), "[--json] TEXT..."},
        {"arguments only", Syntax().argument("DEG").argument("MIN").argument("SEC"), "DEG MIN SEC"},
        {"a quoted value", Syntax().option("--mark", "\"T1|T2|T3\"", "texts", "a marker").argument("FILE", Arity::Optional),
         "[--mark \"T1|T2|T3\"] [FILE]"},
    };
    for (const auto& c : cases) EXPECT_EQ(usageLine(c.syntax), c.usage) << c.name;

    // Worked column: the term "-o FILE.svg|FILE.png" is 20 characters, so with two leading blanks
    // and two after it each description starts at column 24. -h, --help and -- are listed after
    // the declared options.
    EXPECT_EQ(optionList(Syntax()
                             .option("-o", "FILE.svg|FILE.png", "a file", "the picture's file")
                             .option("--size", "PIXELS", "pixels", "the side")
                             .flag("--grid", "adds the fields")
                             .argument("FROM")),
              "  -o FILE.svg|FILE.png  the picture's file\n"
              "  --size PIXELS         the side\n"
              "  --grid                adds the fields\n"
              "  -h, --help            this help\n"
              "  --                    ends the options: every word after it is an argument\n");
    // A term too long for the column keeps two blanks before its description.
    const std::string list = optionList(Syntax().option("--a-very-long-option", "VALUE", "v", "long"));
    // Only the first line is compared. The overlong term keeps exactly two blanks before "long".
    EXPECT_EQ(list.substr(0, list.find('\n') + 1), "  --a-very-long-option VALUE  long\n");
}

}  // namespace
}  // namespace zentrav::cli
