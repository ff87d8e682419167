// SPDX-License-Identifier: GPL-3.0-or-later
// The program's backing of timers, port waits and cursors, on Qt's offscreen platform: a receiver
// over a real pseudo-terminal decodes from the event loop, the loop keeps running while a read
// waits, and a disconnect during the wait drops it.
#include "kit/qtplatform.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "gps/tgps.h"
#include "kit/messagebox.h"
#include "serial/comport.h"
#include "support/boxes.h"
#include "support/openport.h"
#include "support/pty.h"

namespace zentrav {
namespace {

using test::Pty;
using test::ScopedEnv;
using test::waitFor;

// A GGA sentence whose time field 123519 the receiver is expected to show as "12:35:19".
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

TEST(QtTimers, RunFromTheLoopAndDieWithTheirWindow) {
    auto window = std::make_unique<QWidget>();
    QtTimerFactory factory(window.get());
    int runs = 0;
    // A created timer reports its interval but is not active until `start()` is called.
    auto timer = factory.createTimer(5, [&] { ++runs; });
    EXPECT_EQ(timer->interval(), 5);
    EXPECT_FALSE(timer->active());
    ASSERT_TRUE(waitFor([&] { return runs == 0; }, 50)) << "a created timer is stopped";
    timer->start();
    EXPECT_TRUE(timer->active());
    ASSERT_TRUE(waitFor([&] { return runs >= 2; }));
    timer->stop();
    const int stoppedAt = runs;
    // A predicate that is never true makes `waitFor` simply serve the event loop for the given
    // time, here 50, so a timer that wrongly kept running would be seen.
    waitFor([] { return false; }, 50);
    EXPECT_EQ(runs, stoppedAt) << "a stopped timer never runs";
    // Destroying the window the factory was given leaves the test's timer object alive but
    // inactive, and a later `start()` has no effect.
    window.reset();
    EXPECT_FALSE(timer->active());
    timer->start();  // its window is gone: nothing to start
    waitFor([] { return false; }, 30);
    EXPECT_EQ(runs, stoppedAt);
}

using QtPort = test::OpenPortTest;

TEST_F(QtPort, TheLoopRunsWhileAReadWaits) {
    QtPortWaiter waiter;
    int loopTurns = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++loopTurns; });
    beat.start(1);

    std::vector<std::string> results;
    // Asks for 6 bytes. The completion is called later, from the loop, with what was read.
    waiter.read(handle, 6, kComReadTimeoutMs, [&](std::string bytes) { results.push_back(std::move(bytes)); });
    EXPECT_TRUE(waiter.pending()) << "read() returns before the bytes have come";
    ASSERT_TRUE(waitFor([&] { return loopTurns >= 5; })) << "the loop is served during the wait";
    EXPECT_TRUE(results.empty());
    // Eight bytes come in two sends. The read completes with the first six, "ABCDEF", and "GH"
    // stays in the port for the next read.
    pty.send("ABC");
    pty.send("DEFGH");
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<std::string>{"ABCDEF"}) << "complete as soon as the count has arrived";

    // Bytes already waiting finish the next read from the loop.
    waiter.read(handle, 1024, kComReadTimeoutMs, [&](std::string bytes) { results.push_back(std::move(bytes)); });
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }, 3000));
    EXPECT_EQ(results[1], "GH");

    // Cancelled: the completion never runs, the bytes stay in the port.
    waiter.read(handle, 1024, 50, [&](std::string bytes) { results.push_back(std::move(bytes)); });
    waiter.cancel();
    pty.send("IJ");
    waitFor([] { return false; }, 150);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(COMREAD(handle, 2), "IJ");

    // A hung-up line ends the read without waiting for its time-out.
    pty.hangUp();
    // The time-out is 60000, but the hung-up line ends the read with an empty string well before
    // it.
    waiter.read(handle, 1024, 60000, [&](std::string bytes) { results.push_back(std::move(bytes)); });
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(results[2], "");
}

TEST_F(QtPort, AQuietLineEndsAtTheTimeOut) {
    QtPortWaiter waiter;
    std::optional<std::string> result;
    // Nothing is sent, so the read ends at its time-out of 100 with an empty string.
    waiter.read(handle, 1024, 100, [&](std::string bytes) { result = std::move(bytes); });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, "");
}

TEST(QtReceiver, DecodesFromTheLoopAndStopsOnDisconnect) {
    Pty pty;
    // For the test's scope, ZENTRAV_COM4 names the pseudo-terminal's path, and the receiver is
    // then connected with port number 4.
    ScopedEnv device("ZENTRAV_COM4", pty.path());
    QWidget window;
    QtTimerFactory timers(&window);
    QtPortWaiter waiter;
    QtCursors cursors;
    // The receiver gets the timer factory, the port waiter, the program's message boxes and the
    // cursors together through `GpsPlatform`.
    TGps gps(GpsPlatform{timers, waiter, programMessages(), cursors});
    ASSERT_TRUE(gps.Conecta(4));
    ASSERT_TRUE(gps.oTimer->active());
    pty.send(kGga);
    ASSERT_TRUE(waitFor([&] { return gps.cTime.has_value(); }, 6000)) << "the tick reads and decodes";
    EXPECT_EQ(*gps.cTime, "12:35:19");
    EXPECT_EQ(gps.CMsgErr, "OK");
    EXPECT_TRUE(waitFor([&] { return gps.oTimer->active(); })) << "the tick restarts the timer";

    // The next tick's read is pending when the receiver disconnects: nothing more is decoded.
    ASSERT_TRUE(waitFor([&] { return !gps.oTimer->active(); }, 6000));
    const int port = *gps.nHdlCom;
    // An RMC sentence; had it been decoded after the disconnect, `cDate` would be set.
    pty.send("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    gps.Desconecta();
    // `F_GETFD` returns -1 on a descriptor that is not open.
    EXPECT_EQ(fcntl(port, F_GETFD), -1) << "the port is closed";
    // `open` takes the lowest free descriptor, which can be the closed port's number. `End` must
    // then leave that new descriptor alone.
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Long enough for a stale read or tick to deliver, if one were still alive.
    waitFor([] { return false; }, 1500);
    EXPECT_FALSE(gps.cDate) << "no decoding after the disconnect";
    EXPECT_EQ(gps.CMsgErr, "DESCONECTADO DEL GPS");
    EXPECT_FALSE(gps.oTimer->active());
    gps.End();
    EXPECT_NE(fcntl(other, F_GETFD), -1) << "the port's number, reused, is not closed again";
    close(other);
}

TEST(QtCursorsTest, WaitThenWestEastUntilThePointerMoves) {
    QWidget window;
    window.show();
    {
        QtCursors cursors;
        // Each `setCursor` replaces the application's override cursor instead of stacking a new
        // one, so Wait is followed by a horizontal size shape.
        cursors.setCursor(SystemCursor::Wait);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        cursors.setCursor(SystemCursor::SizeWE);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
        waitFor([] { return false; }, 30);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "it stays until the pointer moves";
        // A synthetic mouse move on the shown window is what removes the west-east cursor.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
        EXPECT_TRUE(waitFor([] { return QGuiApplication::overrideCursor() == nullptr; }));
    }
    {
        QtCursors cursors;
        cursors.setCursor(SystemCursor::Wait);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing stays behind its owner";
}

}  // namespace
}  // namespace zentrav
