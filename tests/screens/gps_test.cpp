// The GPS screen on the offscreen platform with a pseudo-terminal playing the receiver: its
// opening state, the port choice, a failed and a successful open, a live fix, and the ways the
// window closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "kit/maskededit.h"
#include "kit/settings.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "support/boxes.h"
#include "support/pty.h"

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
    Enables enables() { return {ports()->isEnabled(), button("CONECTAR")->isEnabled(), button("DESCONECTAR")->isEnabled()}; }

    QPointer<Window> window;
};

void PrintTo(const GpsScreenTest::Enables& e, std::ostream* out) {
    *out << "{ports " << e.ports << ", CONECTAR " << e.conectar << ", DESCONECTAR " << e.desconectar << "}";
}

TEST_F(GpsScreenTest, OpeningState) {
    EXPECT_EQ(window->form().controls().size(), 27u);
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
    EXPECT_EQ(boxes.seen()[0].text, "Fallo al abrir Com4:");
    EXPECT_TRUE(test::waitFor([&] { return enables() == Enables{true, true, false}; }));
    // Tapped again, it tries again.
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    EXPECT_TRUE(test::waitFor([&] { return boxes.seen().size() == 2; }));
}

TEST_F(GpsScreenTest, LiveFixThenDesconectar) {
    test::Pty pty;
    test::ScopedEnv com4("ZENTRAV_COM4", pty.path());
    QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    ASSERT_EQ(openDescriptors(pty.path()), 2);
    const QStringList expected = {"23/03/94", "12:35:19", "4807.038", "N", "01131.000", "E", " 48.117300",
                                  "  11.516667", "1", "08", "545.4", "41.440", "JN58SC"};
    // The receiver sends its two sentences in turn, one every half second.
    int sent = 0;
    const bool shown = test::waitFor(
        [&] {
            pty.send(kSentences[sent++ % 2]);
            QTest::qWait(500);
            return fields() == expected;
        },
        15000);
    EXPECT_TRUE(shown) << fields().join('|').toStdString();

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
