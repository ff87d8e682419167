// SPDX-License-Identifier: GPL-3.0-or-later
// tools/spdx on a scratch tree of every kind of file: the licence line in each source file's
// comment syntax and place, files of others, data and ignored files left alone, and the marked
// files still read by their own tools (bash, python3, scdoc).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

const std::string kTool = std::string(ZENTRAV_SOURCE_DIR) + "/tools/spdx";

// Returns the permission bits of the file, the setuid, setgid and sticky bits included, or 0 when
// stat fails, so a missing file never matches any mode in kCases.
unsigned mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One file of the scratch tree: its path under the tree, the text written there, the exact text
// expected after marking, and the permission bits it gets. For example, tools/run expects the
// licence line as the second line, after the shebang, and docs/man/x.1.scd expects it as a ';'
// line after the first line.
const struct SpdxCase {
    const char* path;
    const char* before;
    const char* after;  // nullptr: left as it was
    unsigned mode;
} kCases[] = {
    {"src/a.cpp", "#include <x>\n", "// SPDX-License-Identifier: GPL-3.0-or-later\n#include <x>\n", 0644},
    {"src/a.h", "#pragma once\n", "// SPDX-License-Identifier: GPL-3.0-or-later\n#pragma once\n", 0644},
    {"src/crlf.cpp", "int a;\r\nint b;\r\n", "// SPDX-License-Identifier: GPL-3.0-or-later\r\nint a;\r\nint b;\r\n", 0644},
    {"src/empty.cpp", "", "// SPDX-License-Identifier: GPL-3.0-or-later\n", 0644},
    {"CMakeLists.txt", "project(x)\n", "# SPDX-License-Identifier: GPL-3.0-or-later\nproject(x)\n", 0644},
    {"cmake/x.cmake", "set(a 1)\n", "# SPDX-License-Identifier: GPL-3.0-or-later\nset(a 1)\n", 0644},
    {"tools/run", "#!/usr/bin/env bash\necho hi\n", "#!/usr/bin/env bash\n# SPDX-License-Identifier: GPL-3.0-or-later\necho hi\n",
     0755},
    {"tools/gen", "#!/usr/bin/env python3\n\"\"\"Writes SPDX-License-Identifier: lines.\"\"\"\nprint(1)\n",
     "#!/usr/bin/env python3\n# SPDX-License-Identifier: GPL-3.0-or-later\n\"\"\"Writes SPDX-License-Identifier: lines.\"\"\"\n"
     "print(1)\n",
     0755},
    {"docs/man/x.1.scd", "x(1)\n\n# NAME\n\nx - a page\n",
     "x(1)\n; SPDX-License-Identifier: GPL-3.0-or-later\n\n# NAME\n\nx - a page\n", 0644},
    {"resources/completion/x", "# completion of x\ncomplete -F _x x\n",
     "# SPDX-License-Identifier: GPL-3.0-or-later\n# completion of x\ncomplete -F _x x\n", 0644},
    // Left alone: a file with its own licence, data, documents, fixtures and ignored files.
    {"src/theirs.cpp", "// Copyright others\n// SPDX-License-Identifier: MIT\nint x;\n", nullptr, 0644},
    {"resources/dialogs/MNU.json", "{\"dialog\": \"MNU\"}\n", nullptr, 0644},
    {"docs/notes.md", "# Notes\n", nullptr, 0644},
    {"tests/track/fixtures/other.cpp", "int y;\n", nullptr, 0644},
    {"fuzz/corpus/t/seed", "#!/bin/sh\n", nullptr, 0644},
    {"build/generated.cpp", "int z;\n", nullptr, 0644},
};

class Spdx : public testing::Test {
protected:
    // Writes every case, then makes the tree a git repository whose .gitignore excludes /build/,
    // which is why build/generated.cpp is expected to stay unmarked.
    void SetUp() override {
        for (const SpdxCase& c : kCases) {
            std::filesystem::create_directories(std::filesystem::path(tree.file(c.path)).parent_path());
            test::writeFile(tree.file(c.path), c.before);
            // Set after writing so each file ends with exactly c.mode; the scripts need 0755 so
            // the second test can run them directly.
            chmod(tree.file(c.path).c_str(), c.mode);
        }
        test::writeFile(tree.file(".gitignore"), "/build/\n");
        const test::ProcessResult git = test::run("/usr/bin/git", {"init", "-q", tree.path()});
        ASSERT_EQ(git.status, 0) << git.err;
    }
    test::TempDir tree;
};

// Runs the tool in order: a check that finds the unmarked files, a marking run, a check that now
// passes, and a second marking run that must change nothing.
TEST_F(Spdx, MarksEachSourceFileInItsOwnSyntaxOnceAndChecksTheTree) {
    const test::ProcessResult before = test::run(kTool, {"--check", tree.path()});
    EXPECT_EQ(before.status, 1);
    // git lists the files sorted by path, as the expected list is.
    std::vector<std::string> expected;
    for (const SpdxCase& c : kCases)
        if (c.after) expected.push_back(std::string(c.path) + ": no SPDX-License-Identifier");
    // A byte-wise sort, so "CMakeLists.txt" comes before "cmake/x.cmake" because upper-case
    // letters sort first.
    std::sort(expected.begin(), expected.end());
    std::string expectedText;
    for (const std::string& line : expected) expectedText += line + "\n";
    EXPECT_EQ(before.out, expectedText);

    const test::ProcessResult mark = test::run(kTool, {tree.path()});
    EXPECT_EQ(mark.status, 0) << mark.err;
    for (const SpdxCase& c : kCases) {
        // A case without an expected text must still hold its original bytes. The mode comparison
        // shows that marking keeps the permission bits.
        EXPECT_EQ(test::readFile(tree.file(c.path)), c.after ? c.after : c.before) << c.path;
        EXPECT_EQ(mode(tree.file(c.path)), c.mode) << c.path;
    }

    const test::ProcessResult after = test::run(kTool, {"--check", tree.path()});
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out, "");
    const test::ProcessResult again = test::run(kTool, {tree.path()});
    EXPECT_EQ(again.out, "") << "a marked file is not marked twice";
}

TEST_F(Spdx, MarkedFilesStillReadInTheirOwnTools) {
    ASSERT_EQ(test::run(kTool, {tree.path()}).status, 0);
    // The scripts run through their shebang, so this passes only if the shebang is still their
    // first line and the executable bit survived.
    const test::ProcessResult shell = test::run(tree.file("tools/run"), {});
    EXPECT_EQ(shell.out, "hi\n") << shell.err;
    const test::ProcessResult python = test::run(tree.file("tools/gen"), {});
    EXPECT_EQ(python.out, "1\n") << python.err;
    const test::ProcessResult scdoc = test::run("/usr/bin/scdoc", {}, {}, test::readFile(tree.file("docs/man/x.1.scd")));
    EXPECT_EQ(scdoc.status, 0) << scdoc.err;
    EXPECT_NE(scdoc.out.find(".TH \"x\" \"1\""), std::string::npos) << scdoc.out;
    EXPECT_EQ(scdoc.out.find("SPDX"), std::string::npos) << "a comment, not text of the page";
}

// Each command line must exit with status 2 and print a message on stderr: an unknown option, a
// folder that does not exist, and one operand too many. args[0] labels the case in a failure.
TEST(SpdxUsage, WrongCommandLinesAreRefused) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--fix"}, {"/no/such/folder"}, {"--check", "a", "b"}}) {
        const test::ProcessResult r = test::run(kTool, args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err, "") << args[0];
    }
}

}  // namespace
}  // namespace zentrav
