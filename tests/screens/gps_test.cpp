// SPDX-License-Identifier: GPL-3.0-or-later
// The GPS screen on the offscreen platform with a pseudo-terminal playing the receiver: its
// opening state, the port choice, a failed and a successful open, a live fix shown as it arrives,
// a lost link greyed, logging and markers, and the ways the window closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/mount.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/date.h"
#include "core/number.h"
#include "gps/gpslog.h"
#include "gps/nmea.h"
#include "gps/tgps.h"
#include "support/process.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/settings.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "support/boxes.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
const std::string kSentences[] = {
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
};

// How many descriptors of this process lead to `path`.
int openDescriptors(const std::string& path) {
    // Counts the entries of /proc/self/fd whose link target equals `path` as text, starting from
    // zero. The error_code overload never throws: if the folder cannot be listed, the loop runs no
    // times and the count is 0.
    int n = 0;
    std::error_code error;
    // The iterator holds a descriptor of its own, but that one leads to /proc/self/fd, never to
    // `path`, so it adds nothing to the count.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code e;
        // A descriptor closed between the listing and this read gives an empty target, which
        // matches no path. The comparison is exact, so a symlink given as `path` is not followed
        // to its target.
        if (std::filesystem::read_symlink(fd.path(), e) == path) ++n;
    }
    return n;
}

// A file system of the test's own: tmpfs mounted on a folder (as root, as the tests run), read-only
// or of a given size; unmounted at the end.
class Mount {
public:
    // Mounts tmpfs with the given flags and options (for example MS_RDONLY and "size=64k"). A
    // failure does not throw: it is kept in mounted_, with the strerror text saved for the
    // assertion message.
    Mount(const std::string& folder, unsigned long flags, const std::string& options) : folder_(folder) {
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    // Unmounts only what this object mounted. MNT_DETACH detaches at once even while files inside
    // are still open, such as a table or the filler the case wrote.
    ~Mount() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string folder_;
    // Stays false unless mount returned 0, so the destructor leaves a folder alone when nothing
    // was mounted on it.
    bool mounted_ = false;
    std::string error_;
};

// Every record of a table as python3-dbfread reads it, one line a record after the count.
std::string readBack(const std::string& path) {
    // Strict decoding makes any byte that the table's code page cannot decode raise an error,
    // which ends python with a non-zero status. Otherwise it prints the record count, then one
    // line per record with the repr of each value joined by '|'.
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
        "print(len(t))\n"
        "for r in t:\n"
        "    print('|'.join(repr(v) for v in r.values()))\n";
    // The table's path is passed as sys.argv[1] after the inline script.
    const test::ProcessResult r = test::run("/usr/bin/python3", {"-c", script, path});
    // A failure returns "error: " plus python's stderr, so a mismatch in a comparison shows the
    // reason instead of plain empty text.
    return r.status == 0 ? r.out : "error: " + r.err;
}

// A fix a second later each time: the receiver's sentences of second `n`.
std::string fixAt(int n) {
    char time[16];
    // Only the seconds change, taken modulo 60. fixAt(80) gives "123520", fixAt(81) gives
    // "123521", and fixAt(0) gives "123500".
    std::snprintf(time, sizeof time, "1235%02d", n % 60);
    // A GGA and then an RMC body with the same position, speed and date as kSentences, each passed
    // through nmeaSentence and joined into one string for a single send.
    return nmeaSentence(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
           nmeaSentence(std::string("GPRMC,") + time + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
}

// Each test starts with the GPS window open and found by SetUp. Tests that close and delete the
// window in a loop call SetUp again, and the QPointer tells them when that is needed.
class GpsScreenTest : public testing::Test {
public:
    // The enabled state of the port list, CONECTAR and DESCONECTAR. The defaulted == lets
    // EXPECT_EQ compare it, and PrintTo shows it when a check fails.
    struct Enables {
        bool ports, conectar, desconectar;
        bool operator==(const Enables&) const = default;
    };

protected:
    // GPS() returns at once and leaves the window open. The scan keeps the last visible top-level
    // widget titled "Zentrav GPS". qobject_cast gives null for a widget of another class, and the
    // ASSERT_NE below then stops the test.
    void SetUp() override {
        ASSERT_TRUE(GPS()) << "GPS returns true at once";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == "Zentrav GPS" && w->isVisible()) window = qobject_cast<Window*>(w);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // With delete-on-close off, closing only hides the window. The pointer stays valid for the
        // isHidden checks, and the window is deleted by TearDown or by the test itself.
        window->setAttribute(Qt::WA_DeleteOnClose, false);  // the test reads it after it closed
    }
    // The QPointer is null when a test already deleted the window, so TearDown never deletes it
    // twice.
    void TearDown() override {
        if (window) {
            window->close();
            delete window.data();
        }
    }
    // Only the MaskedEdit controls are taken, in form order, which gives 13 texts. The tests use 0
    // for the date, 1 for the time, 2 for the raw latitude, 6 and 7 for the decimal degrees, 8 for
    // the quality and 12 for the locator.
    QStringList fields() {
        QStringList texts;
        for (QWidget* c : window->form().controls())
            if (auto* f = qobject_cast<MaskedEdit*>(c)) texts << f->text();
        return texts;
    }
    // Matches the caption exactly and returns the first match, or null when none matches.
    QPushButton* button(const char* caption) {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption)) return b;
        return nullptr;
    }
    QComboBox* ports() { return window->findChild<QComboBox*>(); }
    GpsScreen& screen() { return *window->findChild<GpsScreen*>(); }
    // The status line is found by its accessible name "Estado" and read as bytes, to match the
    // byte strings the tests expect. A missing label gives a text that makes the mismatch
    // readable.
    std::string status() {
        for (auto* l : window->findChildren<Label*>())
            if (l->accessibleName() == "Estado") return l->bytes();
        return "(no status line)";
    }
    // Line n of the status line, from 1: the port, the link, the fix.
    std::string statusLine(int n) {
        // The added newline ends the last line too. For "COM4: p\nConectado\nFix" and n = 2, the
        // loop erases "COM4: p\n" and the substr returns "Conectado". Asking for a line beyond the
        // last gives "", because find returns npos and npos + 1 erases nothing.
        std::string text = status() + "\n";
        for (int i = 1; i < n; ++i) text.erase(0, text.find('\n') + 1);
        return text.substr(0, text.find('\n'));
    }
    QCheckBox* log() { return window->findChild<QCheckBox*>(); }
    // The colour of the fields' text (they are disabled).
    QColor fieldText() {
        // The fields are disabled, so the colour they show is the Disabled group's Text colour;
        // the first MaskedEdit stands for all of them.
        auto* f = window->findChild<MaskedEdit*>();
        return f->palette().color(QPalette::Disabled, QPalette::Text);
    }
    Enables enables() { return {ports()->isEnabled(), button("CONECTAR")->isEnabled(), button("DESCONECTAR")->isEnabled()}; }

    // Set to null by Qt when the window is deleted; the loops and TearDown rely on that.
    QPointer<Window> window;
};

// Declared in the fixture's namespace so googletest finds it by argument lookup and prints the
// three flags by name.
void PrintTo(const GpsScreenTest::Enables& e, std::ostream* out) {
    *out << "{ports " << e.ports << ", CONECTAR " << e.conectar << ", DESCONECTAR " << e.desconectar << "}";
}

TEST_F(GpsScreenTest, OpeningState) {
    // The status line is at index 27, between DESCONECTAR and LOG, as the indices checked below
    // show.
    ASSERT_EQ(window->form().controls().size(), 32u) << "the 27 controls, then the status line, LOG, MARCA, CIELO, RUMBO";
    EXPECT_EQ(window->form().controls()[26], button("DESCONECTAR"));
    EXPECT_EQ(window->form().controls()[28], log());
    EXPECT_EQ(window->form().controls()[29], button("MARCA"));
    EXPECT_EQ(window->form().controls()[30], button("CIELO"));
    EXPECT_EQ(window->form().controls()[31], button("RUMBO"));
    // The list opens on COM4, and the status shows what that item would open before anything is
    // connected.
    EXPECT_EQ(status(), "COM4: autom\xe1tico") << "what the preset item opens";
    // Changing the item rewrites the status at once, with no tap on CONECTAR.
    ports()->setCurrentIndex(0);
    EXPECT_EQ(status(), "COM1: /dev/ttyS0");
    {
        // The environment variable names the device of COM2 for this block only. The status shows
        // its value as given.
        test::ScopedEnv com2("ZENTRAV_COM2", "gpsd://localhost:2947");
        ports()->setCurrentIndex(1);
        EXPECT_EQ(status(), "COM2: gpsd://localhost:2947");
    }
    // Index 3 is COM4 again, so the checks below see the opening choice.
    ports()->setCurrentIndex(3);
    EXPECT_FALSE(log()->isChecked());
    EXPECT_FALSE(button("MARCA")->isEnabled()) << "no date to mark yet";
    // Before any data, only the two decimal-degree fields show a number, their zero formatted to
    // six places; every other field is empty.
    EXPECT_EQ(fields(), QStringList({"", "", "", "", "", "", "  0.000000", "   0.000000", "", "", "", "", ""}));
    for (QWidget* c : window->form().controls())
        if (qobject_cast<MaskedEdit*>(c)) {
            EXPECT_FALSE(c->isEnabled()) << c->accessibleName().toStdString();
        }
    EXPECT_EQ(ports()->currentText(), "COM4");
    EXPECT_EQ(ports()->count(), 9);
    EXPECT_EQ(ports()->itemText(0), "COM1");
    EXPECT_EQ(ports()->itemText(8), "COM9");
    EXPECT_EQ(enables(), (Enables{true, true, false}));
}

TEST_F(GpsScreenTest, ChosenPortIsOpenedAndEnablesSwitchBeforeAnyData) {
    test::Pty pty;
    test::ScopedEnv com7("ZENTRAV_COM7", pty.path());
    ports()->setFocus();
    // Three steps down from COM4 give COM5, COM6 and then COM7.
    for (int i = 0; i < 3; ++i) QTest::keyClick(ports(), Qt::Key_Down);
    EXPECT_EQ(ports()->currentText(), "COM7");
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    // While the Pty lives it keeps one descriptor on its path: after the port closes the count is
    // 1, so 2 means the screen holds the port as well.
    EXPECT_EQ(openDescriptors(pty.path()), 2) << "COM7 gives Conecta(7): the program holds the port";
    // The buttons switch when the port opens, with no sentence read yet.
    EXPECT_EQ(enables(), (Enables{false, false, true}));
    EXPECT_EQ(fields()[0], "") << "no data yet";
}

TEST_F(GpsScreenTest, FailedOpenKeepsConectar) {
    test::ScopedEnv com4("ZENTRAV_COM4", "/nonexistent/tty");
    test::BoxAnswerer boxes;
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    // The box shows up after the click returns, so its arrival is waited for.
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    EXPECT_EQ(boxes.seen()[0].text, QString::fromUtf8("Fallo al abrir Com4:\nNo existe \"/nonexistent/tty\": el receptor no "
                                                      "está conectado o tiene otro nombre (mejor el de /dev/serial/by-id)"));
    // After a failed open, the port list and CONECTAR are enabled again and DESCONECTAR is not.
    EXPECT_TRUE(test::waitFor([&] { return enables() == Enables{true, true, false}; }));
    EXPECT_EQ(status(), "COM4: /nonexistent/tty\nFallo al abrir");
    // Tapped again, it tries again.
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    EXPECT_TRUE(test::waitFor([&] { return boxes.seen().size() == 2; }));
    // No button leaves the window now: Escape does.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    // Escape hides the window; SetUp turned off deletion on close.
    EXPECT_TRUE(window->isHidden());
}

TEST_F(GpsScreenTest, AFixIsShownAsItArrivesThenDesconectar) {
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    ASSERT_EQ(openDescriptors(pty.path()), 2);
    // Once the port is open the status gains a second line, with the link state and the speed,
    // before any data.
    EXPECT_EQ(status(), "COM4: " + pty.path() + "\nSin datos del GPS \xb7 4800 bd");
    // Without the refresh timer, the fields still follow the receiver: they change as the
    // sentences are decoded.
    screen().refreshTimer()->stop();
    pty.send(kSentences[0] + kSentences[1]);
    // Worked numbers: 4807.038 N is 48 + 7.038/60 = 48.117300 and 01131.000 E is 11 + 31/60 =
    // 11.516667. The date 230394 shows as 23/03/94, and JN58SC is the locator of that position.
    const QStringList expected = {"23/03/94", "12:35:19", "4807.038", "N", "01131.000", "E", " 48.117300",
                                  "  11.516667", "1", "08", "545.4", "41.440", "JN58SC"};
    // The 900 ms limit is shorter than the 1600 ms wait used later in this test.
    EXPECT_TRUE(test::waitFor([&] { return fields() == expected; }, 900)) << fields().join('|').toStdString();
    // Nothing in the screen restarted the stopped timer.
    EXPECT_FALSE(screen().refreshTimer()->active());
    EXPECT_EQ(status(), "COM4: " + pty.path() + "\nConectado \xb7 4800 bd\nFix \xb7 8 sat") << "a live fix needs no age";
    EXPECT_TRUE(button("MARCA")->isEnabled()) << "a date is known";

    QTest::mouseClick(button("DESCONECTAR"), Qt::LeftButton);
    EXPECT_TRUE(window->isHidden()) << "DESCONECTAR closes the window";
    EXPECT_EQ(openDescriptors(pty.path()), 1) << "the port is closed";
    // 1.6 seconds pass with no port opened again.
    QTest::qWait(1600);
    EXPECT_EQ(openDescriptors(pty.path()), 1) << "and nothing reopens it";
}

TEST_F(GpsScreenTest, ALongitudeWestOf99DegreesShowsInFull) {
    // $GPGGA,184530,3843.1120,N,12118.8704,W,1,09,0.8,12.3,M,-30.1,M,,*4B
    const std::string west = "$GPGGA,184530,3843.1120,N,12118.8704,W,1,09,0.8,12.3,M,-30.1,M,,*4B\r\n";
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    ASSERT_EQ(openDescriptors(pty.path()), 2);
    // Each poll sends the sentence again and then waits 500 ms, for at most 15 seconds, until the
    // longitude shows.
    const bool shown = test::waitFor(
        [&] {
            pty.send(west);
            QTest::qWait(500);
            // The size check keeps the index in range.
            return fields().size() > 7 && fields()[7] == "-121.314507";
        },
        15000);
    EXPECT_TRUE(shown) << fields().join('|').toStdString();
    EXPECT_EQ(fields()[6], " 38.718533");
    QTest::mouseClick(button("DESCONECTAR"), Qt::LeftButton);
}

TEST_F(GpsScreenTest, ALostLinkGreysTheFix) {
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    pty.send(kSentences[0]);
    ASSERT_TRUE(test::waitFor([&] { return fields()[1] == "12:35:19"; }));
    // The colour of a live fix, used below to prove the greying and its end.
    const QColor live = fieldText();
    TGps& gps = screen().receiver();
    gps.receive({});  // closes the read of the fix
    // kGpsRetryLimit + 1 more empty reads, counting from 0 to the limit, are what turn the link
    // into a lost one.
    for (int read = 0; read <= kGpsRetryLimit; ++read) gps.receive({});
    // Refreshes the controls now rather than on the next timer tick, so the status read next is
    // current.
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(statusLine(2), "Conexi\xf3n perdida \xb7 4800 bd") << status();
    EXPECT_EQ(statusLine(3), "Fix \xb7 8 sat") << status();
    QTest::qWait(2100);  // the fix grows old: its age is shown
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(statusLine(3), "Fix \xb7 8 sat \xb7 hace 2 s") << status();
    EXPECT_EQ(fields()[1], "12:35:19") << "the last fix stays";
    EXPECT_NE(fieldText(), live) << "greyed";
    // The greyed text is lighter than the live one.
    EXPECT_GT(fieldText().lightness(), live.lightness());
    // It comes back by itself.
    pty.send(kSentences[1]);
    // A new sentence alone brings back the live colour, with no tap on CONECTAR.
    EXPECT_TRUE(test::waitFor([&] { return fieldText() == live; }));
    EXPECT_EQ(statusLine(2).substr(0, 9), "Conectado");
}

TEST_F(GpsScreenTest, AReceiverThatWentAwayIsNamedShortInTheStatusLine) {
    test::TempDir dir;
    // A long file name in a temporary folder, made a symlink to the Pty, so the configured port
    // name is longer than the status line allows.
    const std::string name = dir.file("usb-u-blox_AG_-_www.u-blox.com_u-blox_GNSS_receiver-if00");
    auto pty = std::make_unique<test::Pty>();
    ASSERT_EQ(symlink(pty->path().c_str(), name.c_str()), 0);
    test::ScopedEnv com4("ZENTRAV_COM4", name);
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    pty->send(kSentences[0]);
    ASSERT_TRUE(test::waitFor([&] { return fields()[1] == "12:35:19"; }));
    // After the hang-up, the receiver's link state is polled until it is Reconnecting.
    pty->hangUp();  // unplugged
    ASSERT_TRUE(test::waitFor([&] { return screen().receiver().status().link == GpsLink::Reconnecting; }));
    UPDATECONTROLS(*window, *screen().refreshTimer());
    const std::string port = "COM4: " + name;
    // The first 26 characters of "COM4: " plus the name, one byte, then its last 13: 26 + 1 + 13 =
    // 40 characters.
    EXPECT_EQ(statusLine(1), port.substr(0, 26) + "\x85" + port.substr(port.size() - 13))
        << "40 characters, the middle of the name left out";
    EXPECT_EQ(statusLine(2), "Reconectando");
    EXPECT_EQ(statusLine(3), "Fix \xb7 8 sat");
}

TEST_F(GpsScreenTest, LogAndMarcaWriteTheTables) {
    test::TempDir folder;
    // ZENTRAV_DIR points the tables at the temporary folder, so marker.dbf and gps.dbf are read
    // from there afterwards.
    test::ScopedEnv dir("ZENTRAV_DIR", folder.path());
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    QTest::mouseClick(log(), Qt::LeftButton);
    ASSERT_TRUE(log()->isChecked());
    EXPECT_TRUE(screen().receiver().Log()) << "the receiver's Log switch";
    // An RMC and then a GGA, sent in one write.
    pty.send(kSentences[1] + kSentences[0]);
    // One record at the end of the tick that read the fix.
    ASSERT_TRUE(test::waitFor([&] { return status().find(" \xb7 LOG: 1") != std::string::npos; }, 6000)) << status();

    // MARCA asks for three texts in one box.
    QTimer answer;
    QString title;
    // Polls every 20 ms until a visible modal Dialog is up, then stops. It types "Fuente" into the
    // first text, leaves the second blank by tabbing past it, types "km 12" into the third and
    // taps OK.
    answer.callOnTimeout([&] {
        auto* box = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        answer.stop();
        title = box->windowTitle();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        box->edit(4001)->setFocus();
        QTest::keyClicks(box->edit(4001), QStringLiteral("Fuente"));
        QTest::keyClick(box->edit(4001), Qt::Key_Tab);
        QTest::keyClick(box->edit(4002), Qt::Key_Tab);
        QTest::keyClicks(box->edit(4003), QStringLiteral("km 12"));
        QTest::mouseClick(box->button(Dialog::kOkId), Qt::LeftButton);
    });
    answer.start(20);
    // The title is checked straight after the click, which relies on the box having been answered
    // while the click ran.
    QTest::mouseClick(button("MARCA"), Qt::LeftButton);
    EXPECT_EQ(title, "Marca");
    EXPECT_NE(status().find("LOG: 1 \xb7 1 marca"), std::string::npos) << status();

    window->close();
    // Closing the window and every table writes the files out before their bytes are read raw.
    closeAllTables();
    const std::string marker = test::readFile(folder.file("marker.dbf"));
    // The size is 258 bytes before the records, plus one record of 112 bytes and one byte after
    // it.
    ASSERT_EQ(marker.size(), 258u + 112 + 1);
    // From offset 37 of the record: "Fuente" padded to 25 characters, 25 blank characters for the
    // empty second text, and "km 12" padded to 25, 75 in all.
    EXPECT_EQ(marker.substr(258 + 37, 75), "Fuente" + std::string(19, ' ') + std::string(25, ' ') + "km 12" +
                                               std::string(20, ' '));
    // The record starts with the fix's date, 230394 turned into 19940323, followed by its time.
    EXPECT_EQ(marker.substr(258 + 1, 16), "1994032312:35:19");
    const std::string gps = test::readFile(folder.file("gps.dbf"));
    // At least one log record of 49 bytes follows the same 258 bytes.
    EXPECT_GE(gps.size(), 258u + 49 + 1);
    EXPECT_EQ(gps.substr(258 + 1, 16), "1994032312:35:19");
}

TEST_F(GpsScreenTest, EscapeClosesInEveryState) {
    const struct {
        const char* name;
        bool connect;
    } cases[] = {{"opened", false}, {"connected", true}};
    for (const auto& c : cases) {
        // A case that ran before deleted the window, so SetUp opens and finds a new one.
        if (!window) SetUp();
        test::Pty pty;
        test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
        if (c.connect) QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
        // Without CONECTAR, only the Pty's own descriptor is open; connected, the screen's one
        // adds to it.
        EXPECT_EQ(openDescriptors(pty.path()), c.connect ? 2 : 1) << c.name;
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isHidden()) << c.name;
        EXPECT_EQ(openDescriptors(pty.path()), 1) << c.name << ": the close check ended the receiver";
        // Deleting here leaves the QPointer null, which makes the next case call SetUp and keeps
        // TearDown from deleting the window again.
        delete window.data();
    }
}

TEST_F(GpsScreenTest, ClosingOrMinimisingWhileConnectedClosesThePort) {
    const struct {
        const char* name;
        bool minimise;
    } cases[] = {{"close", false}, {"minimise", true}};
    for (const auto& c : cases) {
        if (!window) SetUp();
        test::Pty pty;
        test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
        QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
        ASSERT_EQ(openDescriptors(pty.path()), 2) << c.name;
        // Minimising while connected has to free the port just as closing does.
        if (c.minimise)
            window->setWindowState(Qt::WindowMinimized);
        else
            window->close();
        // Hiding may follow the request later, so it is waited for.
        EXPECT_TRUE(test::waitFor([&] { return window->isHidden(); })) << c.name;
        EXPECT_EQ(openDescriptors(pty.path()), 1) << c.name;
        delete window.data();
    }
}

// A receiver without a fix: the fields keep the last position and turn grey, the locator and the
// decimal degrees show no 0,0 as a place, and the status line says why.
TEST_F(GpsScreenTest, NoFixIsShownAsNoFix) {
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    // A cold start: the receiver talks, and has no position yet.
    pty.send(nmeaSentence("GPGGA,002153.000,,,,,0,00,,,M,,M,,"));
    ASSERT_TRUE(test::waitFor([&] { return fields()[1] == "00:21:53"; }));
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(statusLine(3), "Sin posici\xf3n \xb7 0 sat");
    // A receiver that never had a fix shows no 0,0 position in the decimal fields.
    EXPECT_EQ(fields()[6], "") << "no latitude to show";
    EXPECT_EQ(fields()[7], "");
    EXPECT_EQ(fields()[12], "") << "no locator";
    EXPECT_FALSE(button("MARCA")->isEnabled());

    pty.send(kSentences[0] + kSentences[1]);
    ASSERT_TRUE(test::waitFor([&] { return fields()[12] == "JN58SC"; }));
    const QColor live = fieldText();
    EXPECT_TRUE(button("MARCA")->isEnabled());
    // The fix goes: the last position stays, grey.
    pty.send(nmeaSentence("GPGGA,123520.000,,,,,0,03,,,M,,M,,"));
    ASSERT_TRUE(test::waitFor([&] { return fields()[1] == "12:35:20"; }));
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(fields()[2], "4807.038");
    EXPECT_EQ(fields()[6], " 48.117300");
    EXPECT_EQ(fields()[12], "JN58SC");
    EXPECT_EQ(fields()[8], "0") << "the quality as received";
    EXPECT_NE(fieldText(), live) << "greyed";
    EXPECT_EQ(statusLine(3), "Sin posici\xf3n \xb7 3 sat") << status();
    EXPECT_FALSE(button("MARCA")->isEnabled()) << "no fix, no marker";
    // A simulated receiver is shown with its word, greyed.
    pty.send(nmeaSentence("GPGGA,123521.000,4807.100,N,01131.000,E,8,00,,12.0,M,,M,,"));
    ASSERT_TRUE(test::waitFor([&] { return fields()[1] == "12:35:21"; }));
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(statusLine(3).rfind("Simulaci\xf3n", 0), 0u) << status();
    EXPECT_NE(fieldText(), live);
    EXPECT_FALSE(button("MARCA")->isEnabled());
    QTest::mouseClick(button("DESCONECTAR"), Qt::LeftButton);
}

// MARCA marks the fix of now; an old one only when the user says so.
TEST_F(GpsScreenTest, MarcaAsksBeforeMarkingAnOldFix) {
    test::TempDir folder;
    test::ScopedEnv dir("ZENTRAV_DIR", folder.path());
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    pty.send(kSentences[0] + kSentences[1]);
    ASSERT_TRUE(test::waitFor([&] { return button("MARCA")->isEnabled(); }));
    // The link is lost: the fix on screen grows old.
    TGps& gps = screen().receiver();
    // One empty read more than in ALostLinkGreysTheFix: the first ends the read of the fix, and
    // the rest use up the retry limit.
    for (int read = 0; read <= kGpsRetryLimit + 1; ++read) gps.receive({});
    UPDATECONTROLS(*window, *screen().refreshTimer());
    // An old fix still allows MARCA; the question below is what guards it.
    ASSERT_TRUE(button("MARCA")->isEnabled());
    {
        // Answers the question No; the short wait below shows that no box for the texts follows.
        test::BoxAnswerer boxes({"No"});
        QTest::mouseClick(button("MARCA"), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
        EXPECT_EQ(boxes.seen()[0].title, "Marca");
        EXPECT_TRUE(boxes.seen()[0].text.startsWith(QString::fromUtf8("La posición tiene "))) << boxes.seen()[0].text.toStdString();
        EXPECT_TRUE(boxes.seen()[0].text.endsWith(QString::fromUtf8(" s. ¿Marcar igualmente?"))) << boxes.seen()[0].text.toStdString();
        EXPECT_EQ(boxes.seen()[0].preset, "No") << "No is the default";
        QTest::qWait(100);
        EXPECT_EQ(boxes.seen().size(), 1u) << "no texts asked after No";
    }
    // After No, no marker table is created at all.
    EXPECT_FALSE(std::filesystem::exists(folder.file("marker.dbf")));
    {
        // Yes to the question, then Aceptar in the box of texts, which writes one marker.
        test::BoxAnswerer boxes({QString::fromUtf8("Sí"), "Aceptar"});
        QTest::mouseClick(button("MARCA"), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return boxes.seen().size() == 2; }));
    }
    EXPECT_EQ(test::readFile(folder.file("marker.dbf")).size(), 258u + 112 + 1) << "marked after Yes";
    window->close();
}

// LOG where the log cannot be written: one box with the reason and the file, LOG unticked, the
// status line saying so, and the receiver going on; the table as it was.
TEST_F(GpsScreenTest, ALogThatCannotBeWrittenIsABoxNotTheEnd) {
    const struct {
        const char* what;
        const char* reason;  // in the box's text
    } cases[] = {
        {"a read-only folder", "No se puede crear"},
        {"a log held by another program", "en uso por otro programa"},
        {"a full disk", ""},
    };
    for (const auto& c : cases) {
        if (!window) SetUp();
        test::TempDir folder;
        std::unique_ptr<Mount> mounted;
        std::unique_ptr<test::Process> holder;
        std::string before;  // the table as dbfread reads it before LOG
        const std::string what = c.what;
        // A read-only tmpfs on the folder, where no table can be created.
        if (what == "a read-only folder") {
            mounted = std::make_unique<Mount>(folder.path(), MS_RDONLY, "size=64k");
        } else if (what == "a log held by another program") {
            // The command-line program writes gps.dbf with one fix read from its input. That table
            // is kept in `before`, and another process then holds an exclusive flock on it for up
            // to 60 seconds.
            test::run(test::builtProgram("zentrav-cli"), {"nmea", "--lines", "--log", "--dir", folder.path()}, {}, fixAt(0));
            before = readBack(folder.file("gps.dbf"));
            holder = std::make_unique<test::Process>(
                "/usr/bin/python3",
                std::vector<std::string>{"-c", "import fcntl,sys,time\nf=open(sys.argv[1],'rb')\nfcntl.flock(f,fcntl.LOCK_EX)\n"
                                               "print('held',flush=True)\ntime.sleep(60)",
                                         folder.file("gps.dbf")});
            // The holder's "held" line is not read; a fixed 300 ms wait gives it time to take the
            // lock.
            QTest::qWait(300);
        } else {
            // A writable tmpfs of 64k, filled below.
            mounted = std::make_unique<Mount>(folder.path(), 0, "size=64k");
            // A log whose next record needs a new page of the file system (76 records end 37 bytes
            // short of a page of 4096), then the rest of it filled: the append meets a full disk.
            createTable(folder.file("gps.dbf"), gpsLogFields());
            useTable(folder.file("gps.dbf"), "FULL");
            for (int n = 0; n < 76; ++n)
                appendRecord("FULL", {{"FECHA", Date::fromYmd(2026, 12, 14)},
                                      {"HORA", std::string("12:00:") + (n % 60 < 10 ? "0" : "") + std::to_string(n % 60)},
                                      {"LAT", Number::computed(48 + n / 1000.0)},
                                      {"LON", Number::computed(11.5)},
                                      {"SAT", Number::whole(8)},
                                      {"ALT", Number::whole(545)},
                                      {"VEL", Number::computed(41.44)}});
            // The table is closed, with all 76 records written, before it is read back and before
            // the disk is filled.
            closeArea("FULL");
            before = readBack(folder.file("gps.dbf"));
            // Blocks of 4096 bytes are written until a write returns 0 or -1, which leaves the
            // file system full.
            const int filler = open(folder.file("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const std::string block(4096, 'x');
            while (write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
        }
        if (mounted) {
            // A mount that failed, for example without the rights to mount, fails this case with
            // the system's reason.
            ASSERT_TRUE(mounted->mounted()) << c.what << ": " << mounted->error();
        }
        test::ScopedEnv dir("ZENTRAV_DIR", folder.path());
        test::Pty pty;
        test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
        test::BoxAnswerer boxes;
        QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
        QTest::mouseClick(log(), Qt::LeftButton);
        ASSERT_TRUE(log()->isChecked()) << c.what;
        // fixAt(80) has the time 12:35:20; the box comes when the screen tries to log it.
        pty.send(fixAt(80));
        ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }, 8000)) << c.what << ": " << status();
        const QString text = boxes.seen()[0].text;
        EXPECT_TRUE(text.startsWith("LOG detenido: no se puede escribir\n")) << c.what << ": " << text.toStdString();
        // For the full disk the reason is empty, and an empty text is contained in any text, so
        // that case checks only the opening words and the folder.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(folder.path()))) << c.what << ": the file is named: " << text.toStdString();
        EXPECT_FALSE(log()->isChecked()) << c.what;
        EXPECT_FALSE(screen().receiver().lLog) << c.what;
        // The first "LOG" on the second line has to be where "LOG detenido: " starts.
        EXPECT_EQ(statusLine(2).find("LOG detenido: "), statusLine(2).find("LOG")) << c.what << ": " << status();
        // The receiver goes on.
        pty.send(fixAt(81));
        // fixAt(81) shows as 12:35:21, which proves the receiver still reads after the logging
        // stopped.
        EXPECT_TRUE(test::waitFor([&] { return fields()[1] == "12:35:21"; })) << c.what;
        EXPECT_EQ(boxes.seen().size(), 1u) << c.what << ": one box";
        window->close();
        delete window.data();
        // The read-only case has no table before LOG, so only the other two compare the table with
        // what it held before.
        if (!before.empty()) {
            EXPECT_EQ(readBack(folder.file("gps.dbf")), before) << c.what << ": the table as it was";
        }
        // Ends the process that holds the lock before the folder goes away.
        if (holder) holder->kill(SIGTERM);
    }
}

// The logs are closed with LOG switched off and with the screen: another program reads them while
// the program runs.
TEST_F(GpsScreenTest, TheLogsAreFreeOnceLogIsOffOrTheScreenClosed) {
    test::TempDir folder;
    test::ScopedEnv dir("ZENTRAV_DIR", folder.path());
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    QTest::mouseClick(log(), Qt::LeftButton);
    pty.send(fixAt(0));
    ASSERT_TRUE(test::waitFor([&] { return status().find("LOG: 1") != std::string::npos; }, 6000)) << status();
    // Exporting to GPX with the command-line program reads gps.dbf; its exit status shows whether
    // the table is free.
    auto exportLog = [&] {
        return test::run(test::builtProgram("zentrav-cli"), {"export", "-o", folder.file("trip.gpx"), folder.file("gps.dbf")});
    };
    // Status 1 while LOG is ticked and the table held.
    EXPECT_EQ(exportLog().status, 1) << "held while logging";
    QTest::mouseClick(log(), Qt::LeftButton);
    const test::ProcessResult off = exportLog();
    EXPECT_EQ(off.status, 0) << "free once LOG is off: " << off.err;
    // LOG is ticked again, and the table is held again until the screen closes.
    QTest::mouseClick(log(), Qt::LeftButton);
    pty.send(fixAt(1));
    ASSERT_TRUE(test::waitFor([&] { return status().find("LOG: 1") != std::string::npos; }, 6000)) << status();
    window->close();
    const test::ProcessResult closed = exportLog();
    EXPECT_EQ(closed.status, 0) << "free once the screen is closed: " << closed.err;
    // The export after closing wrote track points.
    EXPECT_NE(test::readFile(folder.file("trip.gpx")).find("<trkpt"), std::string::npos);
}

// Enter on the focused button presses it, as Space does: the window is no dialog, where buttons
// take Enter themselves.
TEST_F(GpsScreenTest, EnterPressesTheFocusedButton) {
    test::TempDir folder;
    test::ScopedEnv dir("ZENTRAV_DIR", folder.path());
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    // Keys go to the active window, so activation is waited for before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Gives the control the keyboard focus as Tab would, waits until it has it, then sends the key
    // to it.
    auto enterOn = [](QWidget* control, Qt::Key key) {
        control->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == control; }));
        QTest::keyClick(control, key);
    };
    enterOn(button("CONECTAR"), Qt::Key_Return);
    EXPECT_EQ(openDescriptors(pty.path()), 2) << "CONECTAR opened the port";
    EXPECT_EQ(enables(), (Enables{false, false, true}));
    // Return on the check box ticks it as well.
    enterOn(log(), Qt::Key_Return);
    EXPECT_TRUE(log()->isChecked()) << "LOG ticked";
    // The keypad's Enter works like Return on DESCONECTAR.
    enterOn(button("DESCONECTAR"), Qt::Key_Enter);
    EXPECT_FALSE(window->isVisible()) << "DESCONECTAR closed the window";
    EXPECT_EQ(openDescriptors(pty.path()), 1) << "and the port";
}

}  // namespace
}  // namespace zentrav
