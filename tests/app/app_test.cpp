// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of the run on the offscreen platform: the exit path, the close guard, the minimise
// rule and the handler of unhandled run-time errors.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "app/application.h"
#include "app/globals.h"
#include "app/mainwindow.h"
#include "app/tappl.h"
#include "app/zentrav.h"
#include "core/error.h"
#include "support/boxes.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// Each test gets its own temporary folder as ZENTRAV_DIR, a new TAppl and a shown MainWindow. The
// two objects are held here and also published through the OAPPL and OWND globals.
class Frame : public testing::Test {
protected:
    void SetUp() override {
        // The variable is set before TAppl::New, since the first test expects the new object's
        // cDirLocal to be this folder.
        setenv("ZENTRAV_DIR", dir.path().c_str(), 1);
        appl = TAppl::New();
        OAPPL = appl.get();
        window = std::make_unique<MainWindow>(QStringLiteral("Zentrav"), CLSWND);
        OWND = window.get();
        window->show();
    }
    void TearDown() override {
        // The globals are cleared first. The window and the application object go only when the
        // members are destroyed after TearDown returns, so no global is left pointing at a
        // destroyed object.
        OWND = nullptr;
        OAPPL = nullptr;
        unsetenv("ZENTRAV_DIR");
    }
    test::TempDir dir;
    std::unique_ptr<TAppl> appl;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Frame, ApplicationObjectTakesTheProgramFolder) {
    EXPECT_EQ(appl->cDirLocal, dir.path());
    EXPECT_FALSE(appl->lCerrar);
}

// close() is refused once, with one stop box, and the window stays. END then sets lCerrar, emits
// closed and hides the window without a second box, and the marker file borra.me reads back empty.
TEST_F(Frame, CloseIsRefusedWithTheStopBoxUntilEnd) {
    test::BoxAnswerer boxes;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "No puede cerrarse la ventana");
    EXPECT_EQ(boxes.seen()[0].title, "utilice opciones de menu para salir del programa");
    EXPECT_TRUE(window->isVisible());

    // A one-byte marker file, so the test can tell that END leaves it reading empty.
    test::writeFile(dir.file("borra.me"), "x");
    bool closed = false;
    QObject::connect(window.get(), &MainWindow::closed, [&] { closed = true; });
    appl->END();
    EXPECT_TRUE(appl->lCerrar);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(boxes.seen().size(), 1u) << "after END no close attempt shows the box";
    EXPECT_TRUE(test::readFile(dir.file("borra.me")).empty()) << "borra.me is erased";
}

TEST_F(Frame, EndWithoutMarkerFileIsUnchanged) {
    test::BoxAnswerer boxes;
    appl->END();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(boxes.seen().empty());
}

// The window must be exposed before its state changes. The box and the restore arrive later
// through the event loop, so both are polled with waitFor rather than checked at once.
TEST_F(Frame, MinimiseBecomesACloseAttempt) {
    test::BoxAnswerer boxes;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    EXPECT_EQ(boxes.seen()[0].text, "No puede cerrarse la ventana");
    EXPECT_TRUE(test::waitFor([&] { return !window->isMinimized() && window->isVisible(); }));
}

// Checks Qt's own dialog and edit-menu texts and the default locale's month and day names.
TEST(SpanishTexts, QtsOwnStandardTextsAndNamesAreSpanish) {
    // Set up by the program's application object (main below), as in the program.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), "&Copiar");
    EXPECT_EQ(QLocale().monthName(3), "marzo") << "the date picker's calendar";
    EXPECT_EQ(QLocale().dayName(1), "lunes");
}

TEST(ErrorHandler, ReportsToErrorTxtShowsTheBoxAndEndsAtOnce) {
    // The death test's child runs this body again: it takes the parent's folder from the
    // environment instead of making one of its own.
    constexpr const char* kFolderVar = "ZENTRAV_ERROR_TEST_DIR";
    // own stays empty in the child, which finds the variable already set, so only the parent makes
    // the folder and writes borra.me into it.
    std::optional<test::TempDir> own;
    std::string folder;
    if (const char* inherited = getenv(kFolderVar)) {
        folder = inherited;
    } else {
        own.emplace();
        folder = own->path();
        setenv(kFolderVar, folder.c_str(), 1);
        test::writeFile(folder + "borra.me", "x");
    }
    // The block runs in a child that must end with code 1, with standard error matching "box:
    // FWPPC Error". _Exit(0) is reached only if exec returns, and that code fails the check.
    EXPECT_EXIT(
        {
            setenv("ZENTRAV_DIR", folder.c_str(), 1);
            test::BoxAnswerer boxes;
            boxes.echo();
            QObject target;
            // An event handler that meets a run-time error: the program-wide handler takes it.
            QTimer::singleShot(0, &target, [] {
                throw RuntimeError("Error de ancho de datos", "SAT", {{'N', "12"}});
            });
            QCoreApplication::exec();
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "box: FWPPC Error");
    // Unset in the parent once the child has run, so no later test takes this folder as inherited.
    unsetenv(kFolderVar);
    const std::string report = test::readFile(folder + "error.txt");
    ASSERT_FALSE(report.empty());
    // rfind at position 0 is a starts-with test. The report must open with the message, the
    // helper's name and an Args block listing the pair N and 12, every line ended by CR LF.
    EXPECT_EQ(report.rfind("Error de ancho de datos\r\nSAT\r\n   Args:\r\n     [   1] = N   12\r\n", 0), 0u);
    EXPECT_NE(report.find("\r\nstack calls:\r\n"), std::string::npos);
    EXPECT_EQ(report.back(), char(26));
    EXPECT_EQ(test::readFile(folder + "borra.me"), "x") << "the orderly exit is not run";
}

}  // namespace
}  // namespace zentrav

// In threadsafe style a death test re-runs this binary for its child, which is why the error test
// passes its folder through the environment. The Application is made once, before any test, and
// lives through all of them.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zentrav::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
