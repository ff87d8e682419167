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

#include <filesystem>
#include <string>

#include "gps/tgps.h"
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
    int n = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code e;
        if (std::filesystem::read_symlink(fd.path(), e) == path) ++n;
    }
    return n;
}

class GpsScreenTest : public testing::Test {
public:
    struct Enables {
        bool ports, conectar, desconectar;
        bool operator==(const Enables&) const = default;
    };

protected:
    void SetUp() override {
        ASSERT_TRUE(GPS()) << "GPS returns true at once";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == "Zentrav GPS" && w->isVisible()) window = qobject_cast<Window*>(w);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->setAttribute(Qt::WA_DeleteOnClose, false);  // the test reads it after it closed
    }
    void TearDown() override {
        if (window) {
            window->close();
            delete window.data();
        }
    }
    QStringList fields() {
        QStringList texts;
        for (QWidget* c : window->form().controls())
            if (auto* f = qobject_cast<MaskedEdit*>(c)) texts << f->text();
        return texts;
    }
    QPushButton* button(const char* caption) {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption)) return b;
        return nullptr;
    }
    QComboBox* ports() { return window->findChild<QComboBox*>(); }
    GpsScreen& screen() { return *window->findChild<GpsScreen*>(); }
    std::string status() {
        for (auto* l : window->findChildren<Label*>())
            if (l->accessibleName() == "Estado") return l->bytes();
        return "(no status line)";
    }
    QCheckBox* log() { return window->findChild<QCheckBox*>(); }
    // The colour of the fields' text (they are disabled).
    QColor fieldText() {
        auto* f = window->findChild<MaskedEdit*>();
        return f->palette().color(QPalette::Disabled, QPalette::Text);
    }
    Enables enables() { return {ports()->isEnabled(), button("CONECTAR")->isEnabled(), button("DESCONECTAR")->isEnabled()}; }

    QPointer<Window> window;
};

void PrintTo(const GpsScreenTest::Enables& e, std::ostream* out) {
    *out << "{ports " << e.ports << ", CONECTAR " << e.conectar << ", DESCONECTAR " << e.desconectar << "}";
}

TEST_F(GpsScreenTest, OpeningState) {
    ASSERT_EQ(window->form().controls().size(), 30u) << "the 27 controls, then the status line, LOG and MARCA";
    EXPECT_EQ(window->form().controls()[26], button("DESCONECTAR"));
    EXPECT_EQ(window->form().controls()[28], log());
    EXPECT_EQ(window->form().controls()[29], button("MARCA"));
    EXPECT_EQ(status(), "Sin conectar");
    EXPECT_FALSE(log()->isChecked());
    EXPECT_FALSE(button("MARCA")->isEnabled()) << "no date to mark yet";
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
    for (int i = 0; i < 3; ++i) QTest::keyClick(ports(), Qt::Key_Down);
    EXPECT_EQ(ports()->currentText(), "COM7");
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    EXPECT_EQ(openDescriptors(pty.path()), 2) << "COM7 gives Conecta(7): the program holds the port";
    EXPECT_EQ(enables(), (Enables{false, false, true}));
    EXPECT_EQ(fields()[0], "") << "no data yet";
}

TEST_F(GpsScreenTest, FailedOpenKeepsConectar) {
    test::ScopedEnv com4("ZENTRAV_COM4", "/nonexistent/tty");
    test::BoxAnswerer boxes;
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    EXPECT_EQ(boxes.seen()[0].text, QString::fromUtf8("Fallo al abrir Com4:\nNo existe \"/nonexistent/tty\": el receptor no "
                                                      "está conectado o tiene otro nombre (mejor el de /dev/serial/by-id)"));
    EXPECT_TRUE(test::waitFor([&] { return enables() == Enables{true, true, false}; }));
    EXPECT_EQ(status(), "Fallo al abrir");
    // Tapped again, it tries again.
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    EXPECT_TRUE(test::waitFor([&] { return boxes.seen().size() == 2; }));
    // No button leaves the window now: Escape does.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isHidden());
}

TEST_F(GpsScreenTest, AFixIsShownAsItArrivesThenDesconectar) {
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    ASSERT_EQ(openDescriptors(pty.path()), 2);
    EXPECT_EQ(status(), "Sin datos del GPS \xb7 4800 bd");
    // Without the refresh timer, the fields still follow the receiver: they change as the
    // sentences are decoded.
    screen().refreshTimer()->stop();
    pty.send(kSentences[0] + kSentences[1]);
    const QStringList expected = {"23/03/94", "12:35:19", "4807.038", "N", "01131.000", "E", " 48.117300",
                                  "  11.516667", "1", "08", "545.4", "41.440", "JN58SC"};
    EXPECT_TRUE(test::waitFor([&] { return fields() == expected; }, 900)) << fields().join('|').toStdString();
    EXPECT_FALSE(screen().refreshTimer()->active());
    EXPECT_EQ(status(), "Conectado \xb7 4800 bd\nPos. de hace 0 s");
    EXPECT_TRUE(button("MARCA")->isEnabled()) << "a date is known";

    QTest::mouseClick(button("DESCONECTAR"), Qt::LeftButton);
    EXPECT_TRUE(window->isHidden()) << "DESCONECTAR closes the window";
    EXPECT_EQ(openDescriptors(pty.path()), 1) << "the port is closed";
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
    const bool shown = test::waitFor(
        [&] {
            pty.send(west);
            QTest::qWait(500);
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
    const QColor live = fieldText();
    TGps& gps = screen().receiver();
    gps.receive({});  // closes the read of the fix
    for (int read = 0; read <= kGpsRetryLimit; ++read) gps.receive({});
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(status().rfind("Conexi\xf3n perdida \xb7 4800 bd\nPos. de hace ", 0), 0u) << status();
    EXPECT_EQ(fields()[1], "12:35:19") << "the last fix stays";
    EXPECT_NE(fieldText(), live) << "greyed";
    EXPECT_GT(fieldText().lightness(), live.lightness());
    // It comes back by itself.
    pty.send(kSentences[1]);
    EXPECT_TRUE(test::waitFor([&] { return fieldText() == live; }));
    EXPECT_EQ(status().substr(0, 9), "Conectado");
}

TEST_F(GpsScreenTest, AReceiverThatWentAwayIsNamedShortInTheStatusLine) {
    test::TempDir dir;
    const std::string name = dir.file("usb-u-blox_AG_-_www.u-blox.com_u-blox_GNSS_receiver-if00");
    auto pty = std::make_unique<test::Pty>();
    ASSERT_EQ(symlink(pty->path().c_str(), name.c_str()), 0);
    test::ScopedEnv com4("ZENTRAV_COM4", name);
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    pty->send(kSentences[0]);
    ASSERT_TRUE(test::waitFor([&] { return fields()[1] == "12:35:19"; }));
    pty->hangUp();  // unplugged
    ASSERT_TRUE(test::waitFor([&] { return screen().receiver().status().link == GpsLink::Reconnecting; }));
    UPDATECONTROLS(*window, *screen().refreshTimer());
    const std::string line = status().substr(0, status().find('\n'));
    EXPECT_EQ(line, "Reconectando a " + name.substr(0, 12) + "\x85" + name.substr(name.size() - 12))
        << "40 characters, the middle of the name left out";
    EXPECT_EQ(status().substr(line.size()), "\nPos. de hace 0 s");
}

TEST_F(GpsScreenTest, LogAndMarcaWriteTheTables) {
    test::TempDir folder;
    test::ScopedEnv dir("ZENTRAV_DIR", folder.path());
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    QTest::mouseClick(log(), Qt::LeftButton);
    ASSERT_TRUE(log()->isChecked());
    EXPECT_TRUE(screen().receiver().Log()) << "the receiver's Log switch";
    pty.send(kSentences[1] + kSentences[0]);
    // One record at the end of the tick that read the fix.
    ASSERT_TRUE(test::waitFor([&] { return status().find(" \xb7 LOG: 1") != std::string::npos; }, 6000)) << status();

    // MARCA asks for three texts in one box.
    QTimer answer;
    QString title;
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
    QTest::mouseClick(button("MARCA"), Qt::LeftButton);
    EXPECT_EQ(title, "Marca");
    EXPECT_NE(status().find("LOG: 1 \xb7 1 marca"), std::string::npos) << status();

    window->close();
    closeAllTables();
    const std::string marker = test::readFile(folder.file("marker.dbf"));
    ASSERT_EQ(marker.size(), 258u + 112 + 1);
    EXPECT_EQ(marker.substr(258 + 37, 75), "Fuente" + std::string(19, ' ') + std::string(25, ' ') + "km 12" +
                                               std::string(20, ' '));
    EXPECT_EQ(marker.substr(258 + 1, 16), "1994032312:35:19");
    const std::string gps = test::readFile(folder.file("gps.dbf"));
    EXPECT_GE(gps.size(), 258u + 49 + 1);
    EXPECT_EQ(gps.substr(258 + 1, 16), "1994032312:35:19");
}

TEST_F(GpsScreenTest, EscapeClosesInEveryState) {
    const struct {
        const char* name;
        bool connect;
    } cases[] = {{"opened", false}, {"connected", true}};
    for (const auto& c : cases) {
        if (!window) SetUp();
        test::Pty pty;
        test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
        if (c.connect) QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
        EXPECT_EQ(openDescriptors(pty.path()), c.connect ? 2 : 1) << c.name;
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isHidden()) << c.name;
        EXPECT_EQ(openDescriptors(pty.path()), 1) << c.name << ": the close check ended the receiver";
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
        if (c.minimise)
            window->setWindowState(Qt::WindowMinimized);
        else
            window->close();
        EXPECT_TRUE(test::waitFor([&] { return window->isHidden(); })) << c.name;
        EXPECT_EQ(openDescriptors(pty.path()), 1) << c.name;
        delete window.data();
    }
}

}  // namespace
}  // namespace zentrav
