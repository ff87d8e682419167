// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server, its GPS screen connected to a peer that floods it
// (junk at the full speed of the loopback, with a good fix now and then): the screen goes on
// answering, Escape closes it, and the program's memory stays small.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "gps/nmea.h"
#include "support/procstat.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace zentrav {
namespace {

constexpr int kStartMs = 15000;
using Pixels = std::vector<char>;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(Flood, TheGpsScreenAnswersAndClosesWhileAPeerFloodsIt) {
    test::Xvfb x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start (tools/install-deps installs it)";
    x.movePointer(799, 599);

    // The flooding peer, on the loopback.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct CloseListener {
        int fd;
        ~CloseListener() { close(fd); }
    } closeListener{listener};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    std::string block(1 << 16, '\0');
    unsigned seed = 11;
    for (char& c : block) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    block += "\r\n" + nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> sent{0};
    std::atomic<int> client{-1};
    constexpr std::size_t kFloodBytes = 4ull << 30;  // bounded: four gigabytes at most
    std::thread peer([&] {
        pollfd p{listener, POLLIN, 0};
        while (!stop && poll(&p, 1, 100) <= 0) {
        }
        if (stop) return;
        client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        while (!stop && sent < kFloodBytes) {
            const ssize_t n = send(client, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    });
    // However the test ends, the peer stops: its connection is ended under a send that waits.
    struct StopPeer {
        std::atomic<bool>& stop;
        std::atomic<int>& client;
        std::thread& peer;
        ~StopPeer() {
            stop = true;
            if (client >= 0) shutdown(client, SHUT_RDWR);
            peer.join();
            if (client >= 0) close(client);
        }
    } stopPeer{stop, client, peer};

    test::TempDir dir;
    test::Process program(test::builtProgram("zentrav"), {},
                          {{"DISPLAY", x.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"ZENTRAV_DIR", dir.path()},
                           {"XDG_RUNTIME_DIR", dir.path()},
                           {"ZENTRAV_COM4", "tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port))}});
    ASSERT_TRUE(x.waitForWindow("Zentrav", kStartMs));
    const unsigned long window = x.findWindow("Zentrav");
    ASSERT_TRUE(waitUntil([&] { return x.focusedWindow() == window; }, kStartMs));
    auto settled = [&] {
        Pixels last = x.pixels(window);
        for (int same = 0; same < 5;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            Pixels now = x.pixels(window);
            same = now == last ? same + 1 : 0;
            last = std::move(now);
        }
        return last;
    };
    // "GPS" is two Tabs away; then CONECTAR is a Tab from the port list.
    x.key("Tab");
    x.key("Tab");
    const Pixels onGps = settled();
    x.key("Return");
    ASSERT_TRUE(waitUntil([&] { return x.pixels(window) != onGps; }, 5000)) << "the GPS screen";
    x.key("Tab");
    x.key("space");
    ASSERT_TRUE(waitUntil([&] { return sent > (64u << 20); }, 10000)) << "the peer floods the screen";
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Escape closes the GPS screen at once (the figure of "at once" is measured by a benchmark).
    x.key("Escape");
    EXPECT_TRUE(waitUntil([&] { return x.pixels(window) == onGps; }, 2000)) << "back on the menu";
    const long peak = test::peakResidentKb(program.pid());
    EXPECT_LT(peak, 100 * 1024 + test::kSanitizerHeldKb) << "kB at most resident while flooded";
    EXPECT_TRUE(program.running());
    program.kill(SIGTERM);
    program.wait(5000);
}

}  // namespace
}  // namespace zentrav
