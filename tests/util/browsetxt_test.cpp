// SPDX-License-Identifier: GPL-3.0-or-later
// The text viewer on the offscreen platform over real files: the scratch table in a temporary
// program folder, the four columns of each line, the ways out, and the work area selected again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "kit/browse.h"
#include "kit/flatbutton.h"
#include "kit/qtext.h"
#include "support/modal.h"
#include "support/tempdir.h"
#include "table/table.h"
#include "table/workarea.h"
#include "ui_util/browsetxt.h"

namespace zentrav {
namespace {

// A fresh program folder for each test, with another table open and selected in area 1.
class Viewer : public testing::Test {
protected:
    // The program folder points at the temporary folder, so the scratch table is made there. OTRA
    // stays open in another area while area 4 is selected, which lets each test check both that
    // other tables are left alone and that area 4 is selected again.
    void SetUp() override {
        setenv("ZENTRAV_DIR", dir.path().c_str(), 1);
        createTable(dir.file("otra.dbf"), {{"NOMBRE", 'C', 10, 0}});
        useTable(dir.file("otra.dbf"), "OTRA");
        selectArea(4);  // an empty work area, selected
    }
    // Every table is closed before the folder variable goes, so the next test's folder starts with
    // nothing open in any area.
    void TearDown() override {
        closeAllTables();
        unsetenv("ZENTRAV_DIR");
    }
    // Lines of the scratch table as left on disk.
    std::vector<std::string> scratchLines() {
        // The scratch file is opened under its own alias, read field cLinea by field cLinea, and
        // closed again. The area selected before is restored, so reading the lines does not affect
        // the later checks on selectedArea().
        std::vector<std::string> lines;
        const int before = selectedArea();
        useTable(dir.file(kScratchFile), "MIRA");
        Table& t = table("MIRA");
        for (t.goTop(); !t.eof(); t.skip()) lines.push_back(t.field("cLinea").text());
        closeArea("MIRA");
        selectArea(before);
        return lines;
    }
    // What the viewer shows: each row's four columns.
    struct Shown {
        // Filled inside the callback while the viewer is on screen, because the viewer is gone
        // once BROWSETXT returns.
        bool seen = false;
        QString title;
        std::vector<std::vector<std::string>> rows;
        bool fixedPitch = false;
        QRect list, exit, bar;
        bool barEnabled = true, exitHasBitmap = false, barBehindExit = false;
        int selectedWhileOpen = 0, scratchArea = -1;
    };
    static Shown look(TextViewer& viewer) {
        Shown s;
        s.seen = true;
        s.title = viewer.windowTitle();
        const BrowseModel* model = viewer.list()->browseModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < model->columnCount(); ++c) row.push_back(model->text(r, c));
            s.rows.push_back(row);
        }
        s.fixedPitch = QFontInfo(viewer.list()->font()).fixedPitch();
        s.list = viewer.list()->geometry();
        s.exit = viewer.exitButton()->geometry();
        s.bar = viewer.bar()->geometry();
        s.barEnabled = viewer.bar()->isEnabled();
        s.exitHasBitmap = !viewer.exitButton()->bitmap().isNull();
        // The bar's rectangle (0,268 at 240 by 30) covers the exit button's (180,273 at 20 by 20).
        // Getting the button back from childAt at its centre means the button is stacked above the
        // bar.
        s.barBehindExit = viewer.childAt(viewer.exitButton()->geometry().center()) == viewer.exitButton();
        // Read while the viewer is open, to compare the selected area with the area holding the
        // scratch alias at that moment.
        s.selectedWhileOpen = selectedArea();
        s.scratchArea = areaOf(kScratchAlias);
        return s;
    }

    test::TempDir dir;
};

// Acts on the viewer once it shows its lines: it is on the screen, still empty, while it reads
// the file.
class ViewerShown : public test::WhenShown<TextViewer> {
public:
    explicit ViewerShown(std::function<void(TextViewer&)> action) : WhenShown(std::move(action)) {
        // The action waits until list() exists, since the window can be on screen before the list
        // has been made.
        readyWhen([](const TextViewer& viewer) { return viewer.list() != nullptr; });
    }
};

std::string cut(const std::string& line, int from, int length) {
    // Pads or cuts the line to 100 characters, then takes one window of it with SUBSTR. The
    // expected rows use four overlapping windows starting at 1, 10, 20 and 30.
    return SUBSTR(padRight(line.substr(0, 100), 100), from, length);
}

TEST_F(Viewer, ShowsEachLineInFourColumnsAndClosesEveryWay) {
    const std::string forty = "0123456789abcdefghijABCDEFGHIJklmnopqrst";
    std::string oneFifty;
    for (int i = 0; i < 15; ++i) oneFifty += std::string(10, static_cast<char>('a' + i));
    enum class Close { Escape, ExitButton, WindowClose };
    // Each case pairs a file with a different way out, so Escape, the exit button and closing the
    // window are each tried. The 150-character line checks the cut at 100, the file ending in code
    // 26 keeps its blank line, and the bytes above 127 must come through unchanged.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
        Close close;
    } cases[] = {
        {"one line without an end", "Una sola linea", {"Una sola linea"}, Close::Escape},
        {"one line with CR LF", "Una sola linea\r\n", {"Una sola linea"}, Close::ExitButton},
        {"a line of 40 characters", forty + "\r\n", {forty}, Close::WindowClose},
        {"a line of 150 characters keeps 100", oneFifty + "\r\nfin", {oneFifty.substr(0, 100), "fin"}, Close::Escape},
        {"a file ending in code 26", "uno\r\n\r\ndos\r\n\x1a", {"uno", "", "dos"}, Close::ExitButton},
        {"the program's character set", "A\xf1o 39\xba\r\n", {"A\xf1o 39\xba"}, Close::Escape},
    };
    // Every case rewrites the same file and reuses the same scratch table, so scratchLines() also
    // shows that lines left by an earlier case are gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir.file("texto.txt"), c.file);
        Shown shown;
        // The action itself has to close the viewer; leftOpen() reports whether the chosen way out
        // actually did.
        ViewerShown answer([&](TextViewer& viewer) {
            shown = look(viewer);
            switch (c.close) {
            case Close::Escape: QTest::keyClick(viewer.list(), Qt::Key_Escape); break;
            case Close::ExitButton: QTest::mouseClick(viewer.exitButton(), Qt::LeftButton); break;
            case Close::WindowClose: viewer.close(); break;
            }
        });
        BROWSETXT(dir.file("texto.txt"));
        EXPECT_TRUE(answer.ran());
        EXPECT_FALSE(answer.leftOpen()) << "the way out did not close the viewer";
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.title, "Visor");
        ASSERT_EQ(shown.rows.size(), c.lines.size());
        for (std::size_t r = 0; r < c.lines.size(); ++r) {
            const std::string& line = c.lines[r];
            EXPECT_EQ(shown.rows[r], (std::vector<std::string>{cut(line, 1, 33), cut(line, 10, 43), cut(line, 20, 53),
                                                                cut(line, 30, 63)}))
                << "row " << r;
        }
        EXPECT_EQ(shown.selectedWhileOpen, shown.scratchArea) << "the scratch table is selected while shown";
        EXPECT_EQ(selectedArea(), 4) << "the remembered work area is selected again";
        EXPECT_FALSE(isAliasOpen(kScratchAlias));
        EXPECT_TRUE(isAliasOpen("OTRA"));
        std::vector<std::string> padded;
        for (const std::string& l : c.lines) padded.push_back(padRight(l, 100));
        // Each line is kept in the scratch table padded or cut to 100 characters, just as the
        // viewer's columns are cut from it.
        EXPECT_EQ(scratchLines(), padded) << "the scratch table holds the lines, cut or filled to 100";
    }
}

TEST_F(Viewer, LaysOutTheListTheExitButtonAndTheBarInAFixedPitchFont) {
    // A single short line is enough here, because only the layout, the font and the bar's state
    // are checked.
    test::writeFile(dir.file("texto.txt"), "linea\r\n");
    Shown shown;
    ViewerShown answer([&](TextViewer& viewer) {
        shown = look(viewer);
        viewer.reject();
    });
    BROWSETXT(dir.file("texto.txt"));
    EXPECT_TRUE(shown.fixedPitch);
    // The list, the bar and the exit button all sit within the same 240-pixel width.
    EXPECT_EQ(shown.list, QRect(0, 0, 240, 260));
    EXPECT_EQ(shown.exit, QRect(180, 273, 20, 20));
    EXPECT_EQ(shown.bar, QRect(0, 268, 240, 30));
    EXPECT_FALSE(shown.barEnabled);
    EXPECT_TRUE(shown.exitHasBitmap);
    EXPECT_TRUE(shown.barBehindExit) << "a tap on the exit button reaches it, not the bar";
}

TEST_F(Viewer, AnEmptyFileShowsNothingAndLeavesTheScratchTableEmptyClosedAndOnDisk) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"no byte at all", ""},
        {"only the end-of-file mark", "\x1a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines of an earlier use are in the table: they go.
        test::writeFile(dir.file("antes.txt"), "vieja\r\n");
        ViewerShown first([](TextViewer& viewer) { viewer.reject(); });
        BROWSETXT(dir.file("antes.txt"));
        ASSERT_EQ(scratchLines().size(), 1u);

        test::writeFile(dir.file("vacio.txt"), c.file);
        ViewerShown never([](TextViewer& viewer) { viewer.reject(); });
        BROWSETXT(dir.file("vacio.txt"));
        // The action is never called because the viewer never becomes ready, and the check below
        // confirms that no TextViewer widget is left behind either.
        EXPECT_FALSE(never.ran()) << "the viewer showed lines for an empty file";
        for (QWidget* w : QApplication::allWidgets())
            EXPECT_EQ(qobject_cast<TextViewer*>(w), nullptr) << "a viewer window was left for an empty file";
        EXPECT_TRUE(scratchLines().empty());
        EXPECT_FALSE(isAliasOpen(kScratchAlias));
        EXPECT_EQ(selectedArea(), 4);
    }
}

TEST_F(Viewer, AFileThatCannotBeReadRaisesTheErrorAndStillSelectsTheAreaAgain) {
    ViewerShown never([](TextViewer& viewer) { viewer.reject(); });
    // A missing file throws, yet area 4 is still selected again and the scratch alias is closed,
    // just as after a normal close.
    EXPECT_THROW(BROWSETXT(dir.file("no-existe.txt")), RuntimeError);
    EXPECT_FALSE(never.ran());
    EXPECT_EQ(selectedArea(), 4);
    EXPECT_FALSE(isAliasOpen(kScratchAlias));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Visor");
}

TEST_F(Viewer, AScratchFileOfAnotherShapeIsMadeAgain) {
    // A scratch file made with a numeric field OTRO instead of cLinea; the viewer has to make it
    // again before it can store the line.
    createTable(dir.file(kScratchFile), {{"OTRO", 'N', 5, 0}});
    test::writeFile(dir.file("texto.txt"), "nueva\r\n");
    Shown shown;
    ViewerShown answer([&](TextViewer& viewer) {
        shown = look(viewer);
        viewer.reject();
    });
    BROWSETXT(dir.file("texto.txt"));
    ASSERT_EQ(shown.rows.size(), 1u);
    EXPECT_EQ(shown.rows[0][0], padRight("nueva", 33));
    EXPECT_EQ(scratchLines(), std::vector<std::string>{padRight("nueva", 100)});
}

TEST_F(Viewer, KeysMoveThroughTheList) {
    std::string text;
    // With 200 lines the list is long enough for End, Home and Page Down to land on different
    // rows.
    for (int i = 1; i <= 200; ++i) text += "Linea " + std::to_string(i) + "\r\n";
    test::writeFile(dir.file("largo.txt"), text);
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        int row;  // the current row afterwards
    } cases[] = {
        {"opens on the first record", {}, 0},
        {"down twice", {Qt::Key_Down, Qt::Key_Down}, 2},
        {"End goes to the last record", {Qt::Key_End}, 199},
        {"End then Home", {Qt::Key_End, Qt::Key_Home}, 0},
        {"End then up", {Qt::Key_End, Qt::Key_Up}, 198},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int row = -1;
        bool pageMoves = false;
        ViewerShown answer([&](TextViewer& viewer) {
            for (Qt::Key k : c.keys) QTest::keyClick(viewer.list(), k);
            // The row is read right after the case's keys. Home, Page Down and Escape then run in
            // every case, checking that a page moves more than 10 rows and then closing the
            // viewer.
            row = viewer.list()->currentIndex().row();
            QTest::keyClick(viewer.list(), Qt::Key_Home);
            QTest::keyClick(viewer.list(), Qt::Key_PageDown);
            pageMoves = viewer.list()->currentIndex().row() > 10;
            QTest::keyClick(viewer.list(), Qt::Key_Escape);
        });
        BROWSETXT(dir.file("largo.txt"));
        EXPECT_FALSE(answer.leftOpen());
        EXPECT_EQ(row, c.row);
        EXPECT_TRUE(pageMoves) << "Page Down moves a page";
    }
}

}  // namespace
}  // namespace zentrav
