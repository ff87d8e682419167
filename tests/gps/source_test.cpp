// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's sources: names read from ZENTRAV_COMn, raw NMEA from a TCP server of the test's
// own (and the connection dropped and taken up again), and gpsd, started by the test through
// gpsfake on a free port, relaying a recorded receiver.
#include "gps/source.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <cstring>
#include <thread>

#include "gps/netsource.h"
#include "gps/nmea.h"
#include "gps/tgps.h"
#include "support/procstat.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/receiver.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

using test::ScopedEnv;

const std::string kGga = "$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*59\r\n";
const std::string kRmc = "$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*74\r\n";

TEST(SourceNames, ReadFromTheValueOfZentravComN) {
    using Kind = SourceName::Kind;
    const struct {
        const char* text;
        Kind kind;
        const char *device, *host, *service;
        int baud;
    } cases[] = {
        {"/dev/ttyACM0", Kind::Serial, "/dev/ttyACM0", "", "", 0},
        {"/dev/serial/by-id/usb-u-blox_AG_GNSS-if00@38400", Kind::Serial, "/dev/serial/by-id/usb-u-blox_AG_GNSS-if00", "",
         "", 38400},
        {"gpsd://", Kind::Gpsd, "", "localhost", "2947", 0},
        {"gpsd://pi.local", Kind::Gpsd, "", "pi.local", "2947", 0},
        {"gpsd://:3000", Kind::Gpsd, "", "localhost", "3000", 0},
        {"gpsd://10.0.0.7:2948", Kind::Gpsd, "", "10.0.0.7", "2948", 0},
        {"gpsd://[::1]:2947", Kind::Gpsd, "", "::1", "2947", 0},
        {"tcp://192.168.1.20:10110", Kind::Tcp, "", "192.168.1.20", "10110", 0},
        {"tcp://[fe80::1]:10110", Kind::Tcp, "", "fe80::1", "10110", 0},
        {"gpsd://host:02947", Kind::Gpsd, "", "host", "2947", 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<SourceName> name = parseSourceName(c.text, &error);
        ASSERT_TRUE(name) << c.text << ": " << error;
        EXPECT_EQ(name->kind, c.kind) << c.text;
        EXPECT_EQ(name->text, c.text);
        EXPECT_EQ(name->device, c.device) << c.text;
        EXPECT_EQ(name->host, c.host) << c.text;
        EXPECT_EQ(name->service, c.service) << c.text;
        EXPECT_EQ(name->baud, c.baud) << c.text;
    }
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"tcp://192.168.1.20", "\"tcp://192.168.1.20\": falta la m\xe1quina o el puerto (tcp://HOST:PUERTO)"},
        {"tcp://:10110", "\"tcp://:10110\": falta la m\xe1quina o el puerto (tcp://HOST:PUERTO)"},
        {"gpsd://host:99999", "\"gpsd://host:99999\" no es una direcci\xf3n HOST:PUERTO"},
        {"gpsd://host:0", "\"gpsd://host:0\" no es una direcci\xf3n HOST:PUERTO"},
        {"gpsd://host:port", "\"gpsd://host:port\" no es una direcci\xf3n HOST:PUERTO"},
        {"gpsd://host:", "\"gpsd://host:\" no es una direcci\xf3n HOST:PUERTO"},
        {"gpsd://a:1:2", "\"gpsd://a:1:2\" no es una direcci\xf3n HOST:PUERTO"},
        {"tcp://[::1:10110", "\"tcp://[::1:10110\" no es una direcci\xf3n HOST:PUERTO"},
        {"udp://10.0.0.1:10110",
         "\"udp://10.0.0.1:10110\": fuente desconocida (un dispositivo, gpsd://HOST:PUERTO o tcp://HOST:PUERTO)"},
        {"/dev/ttyUSB0@1234", "\"/dev/ttyUSB0@1234\": 1234 no es una velocidad de puerto serie"},
        {"@4800", "falta el nombre del dispositivo"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(parseSourceName(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(GpsdFilterTest, PassesTheSentencesAndDropsTheJsonLines) {
    const std::string json = "{\"class\":\"VERSION\",\"release\":\"3.22\"}\r\n{\"class\":\"DEVICES\",\"devices\":[]}\r\n";
    const std::string stream = json + kGga + "{\"class\":\"WATCH\",\"nmea\":true}\r\n" + kRmc;
    // Cut anywhere, the result is the same.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        GpsdFilter filter;
        std::string out;
        filter.pass(std::string_view(stream).substr(0, cut), out);
        filter.pass(std::string_view(stream).substr(cut), out);
        ASSERT_EQ(out, kGga + kRmc) << "cut at " << cut;
    }
}

// A TCP server of the test's own on a free port of the loopback.
class Server {
public:
    // On a free port, or on the given one (a server started again after it stopped).
    explicit Server(int port = 0) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw std::runtime_error("no test server");
        port_ = ntohs(a.sin_port);
    }
    ~Server() {
        drop();
        if (listener_ >= 0) close(listener_);
    }
    int port() const { return port_; }
    // Takes a connection waiting to be accepted, without waiting for one.
    bool accept() {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return false;
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    void send(const std::string& bytes) {
        if (::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("send failed");
    }
    void drop() {
        if (client_ >= 0) close(client_);
        client_ = -1;
    }
    // Ends the connection without closing its descriptor: a send blocked on it returns.
    void hangUp() {
        if (client_ >= 0) shutdown(client_, SHUT_RDWR);
    }
    void stop() {
        drop();
        close(listener_);
        listener_ = -1;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

struct Receiver : test::HandReceiver {
    // One tick, its read ended by hand.
    void tick() {
        timers.timers().at(0)->fire();
        timers.timers().at(1)->fire();
    }
};

TEST(TcpSource, ReadsRawNmeaAndTakesUpADroppedConnection) {
    Server server;
    ScopedEnv com("ZENTRAV_COM4", "tcp://127.0.0.1:" + std::to_string(server.port()));
    Receiver r;
    ASSERT_TRUE(r.gps.Conecta(4)) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0].text);
    ASSERT_TRUE(r.until([&] { return server.accept(); }, 5000)) << "the connection goes on from the wait";
    EXPECT_EQ(r.gps.status().baud, 0) << "no line speed over TCP";
    server.send(kGga + kRmc.substr(0, 30));
    ASSERT_TRUE(r.until([&] { return r.gps.cTime.has_value(); }, 5000));
    server.send(kRmc.substr(30));
    ASSERT_TRUE(r.until([&] { return r.gps.cDate.has_value(); }, 5000)) << "a sentence cut by the network";
    EXPECT_EQ(r.gps.CMsgErr, "OK");
    EXPECT_EQ(r.gps.status().link, GpsLink::Receiving);

    server.drop();  // the phone app stops
    ASSERT_TRUE(r.until([&] { return r.gps.status().link == GpsLink::Reconnecting; }, 5000));
    EXPECT_EQ(linkWords(r.gps.status()), "Reconectando a tcp://127.0.0.1:" + std::to_string(server.port()));
    // It takes itself up again, with no tick.
    ASSERT_TRUE(r.until([&] { return server.accept(); }, 10000));
    server.send(nmeaSentence("GNGGA,123520,4807.038,N,01131.000,E,1,08,0.9,600.0,M,46.9,M,,"));
    ASSERT_TRUE(r.until([&] { return r.gps.cAlt == "600.0"; }, 5000)) << "decoded after the reconnection";
    EXPECT_EQ(r.gps.status().link, GpsLink::Receiving);
    EXPECT_TRUE(r.messages.boxes.empty());
}

// A first connection that cannot be had is a failed open, told in a box once it is known; the
// wait for it never holds the caller.
TEST(TcpSource, AServerThatIsNotThere) {
    Server server;
    const int port = server.port();
    server.stop();
    const std::string at = "127.0.0.1:" + std::to_string(port);
    const struct {
        const char* what;
        std::string source;
        std::string box;
    } cases[] = {
        {"nobody listens", "tcp://" + at, "Fallo al abrir Com4:\nNadie atiende en " + at},
        {"gpsd is not running", "gpsd://" + at,
         "Fallo al abrir Com4:\ngpsd no atiende en " + at + " (\xbf\x65st\xe1 en marcha? systemctl start gpsd)"},
        {"no such host", "tcp://no-such-host.invalid:10110",
         "Fallo al abrir Com4:\nNo se encuentra la m\xe1quina \"no-such-host.invalid\""},
    };
    for (const auto& c : cases) {
        ScopedEnv com("ZENTRAV_COM4", c.source);
        Receiver r;
        EXPECT_TRUE(r.gps.Conecta(4)) << c.what << ": open, the connection under way";
        ASSERT_TRUE(r.until([&] { return r.gps.status().link == GpsLink::OpenFailed; }, 10000)) << c.what;
        ASSERT_EQ(r.messages.boxes.size(), 1u) << c.what;
        EXPECT_EQ(r.messages.boxes[0].text, c.box) << c.what;
        EXPECT_EQ(r.gps.CMsgErr, "FALLO AL ABRIR EL COM: 4") << c.what;
        EXPECT_FALSE(r.gps.lGps) << c.what;
        EXPECT_FALSE(r.gps.Connect()) << c.what << ": CONECTAR may be tapped again";
        EXPECT_FALSE(r.gps.oTimer->active()) << c.what;
        EXPECT_FALSE(r.waiter.pending()) << c.what;
    }
}

// A resolver of the test's own, for the duration of a test.
class ResolverForTest {
public:
    explicit ResolverForTest(Resolver resolver) { setResolver(std::move(resolver)); }
    ~ResolverForTest() { setResolver(resolveAddresses); }
};

Address loopback(int family, int port) {
    Address a;
    a.family = family;
    if (family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.addr);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        in6->sin6_addr = in6addr_loopback;
        a.length = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&a.addr);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.length = sizeof(sockaddr_in);
    }
    return a;
}

// An address where connections hang: a listener whose queue is full drops every new request, as
// a host behind a firewall that says nothing does.
class Stuck {
public:
    Stuck() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
        socklen_t length = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw std::runtime_error("no stuck server");
        address_ = a;
        // Fill the queue; the kernel then drops the requests that follow.
        for (int i = 0; i < 2; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~Stuck() {
        for (const int fd : fillers_) close(fd);
        close(listener_);
    }
    Address address() const {
        Address a;
        a.family = AF_INET;
        std::memcpy(&a.addr, &address_, sizeof address_);
        a.length = sizeof address_;
        return a;
    }

private:
    int listener_ = -1;
    sockaddr_in address_{};
    std::vector<int> fillers_;
};

// "localhost" that is ::1 and 127.0.0.1, with the server on 127.0.0.1 only: every address is
// tried, at the first connection and again after the server restarts; one where the connection
// hangs holds up the next only for a moment.
TEST(TcpSource, EveryAddressOfTheNameIsTried) {
    auto server = std::make_unique<Server>();
    const int port = server->port();
    Stuck stuck;
    ResolverForTest resolver([port, &stuck](const std::string&, const std::string&, std::string&) {
        return std::vector<Address>{loopback(AF_INET6, port), stuck.address(), loopback(AF_INET, port)};
    });
    ScopedEnv com("ZENTRAV_COM4", "tcp://localhost:" + std::to_string(port));
    Receiver r;
    ASSERT_TRUE(r.gps.Conecta(4));
    ASSERT_TRUE(r.until([&] { return server->accept(); }, 5000)) << "the second address answered";
    server->send(kGga);
    ASSERT_TRUE(r.until([&] { return r.gps.cTime.has_value(); }, 5000));
    for (int restart = 1; restart <= 2; ++restart) {
        server.reset();  // the server restarts
        ASSERT_TRUE(r.until([&] { return r.gps.status().link == GpsLink::Reconnecting; }, 5000)) << restart;
        server = std::make_unique<Server>(port);
        ASSERT_TRUE(r.until([&] { return server->accept(); }, 10000)) << restart << ": reconnected";
        server->send(nmeaSentence("GNGGA,12352" + std::to_string(restart) + ",4807.038,N,01131.000,E,1,08,0.9,1,M,,M,,"));
        ASSERT_TRUE(r.until([&] { return r.gps.cTime == "12:35:2" + std::to_string(restart); }, 5000)) << restart;
        EXPECT_EQ(r.gps.status().link, GpsLink::Receiving) << restart;
    }
    EXPECT_TRUE(r.messages.boxes.empty());
}

// A name server that never answers: CONECTAR returns at once, the status says what is awaited,
// Desconecta acts at once, and the answer that never comes is given up after its deadline.
TEST(TcpSource, ANameServerThatNeverAnswersHoldsNothing) {
    ResolverForTest resolver([](const std::string&, const std::string&, std::string& error) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        error = "late";
        return std::vector<Address>{};
    });
    ScopedEnv com("ZENTRAV_COM4", "tcp://gps.example.org:10110");
    {
        Receiver r;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(r.gps.Conecta(4));
        r.gps.Desconecta();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "no wait for the name server";
        EXPECT_EQ(r.gps.status().link, GpsLink::Disconnected);
        EXPECT_FALSE(r.waiter.pending());
    }
    Receiver r;
    ASSERT_TRUE(r.gps.Conecta(4));
    EXPECT_EQ(r.gps.status().link, GpsLink::Looking);
    EXPECT_EQ(linkWords(r.gps.status()), "Buscando gps.example.org");
    ASSERT_TRUE(r.until([&] { return r.gps.status().link == GpsLink::OpenFailed; }, kLookupWaitMs + 5000));
    ASSERT_EQ(r.messages.boxes.size(), 1u);
    EXPECT_EQ(r.messages.boxes[0].text,
              "Fallo al abrir Com4:\nEl servidor de nombres no contesta por \"gps.example.org\"");
}

// A peer that sends faster than any receiver reads: junk, a flood of sentences, one endless line.
// The receiver reads a bounded amount at each wake-up, so its ticks still come, its memory stays
// small, and the good sentences inside the flood are decoded.
TEST(TcpSource, AFloodingPeerHoldsUpNothing) {
    const std::string gga = nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    const std::string gsv = nmeaSentence("GPGSV,3,1,12,02,62,041,44,05,48,290,41,12,35,120,38,13,22,198,33");
    std::string junk(1 << 16, '\0');
    unsigned seed = 7;
    for (char& c : junk) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    const struct {
        const char* what;
        std::string block;  // sent again and again
        bool decodes;       // a GGA comes every block
    } cases[] = {
        {"junk", junk + "\r\n" + gga, true},
        {"sentences", [&] {
             std::string b;
             while (b.size() < (1 << 16)) b += gsv;
             return b + gga;
         }(), true},
        {"one endless line", std::string(1 << 16, 'x'), false},
    };
    constexpr std::size_t kFloodBytes = 256u << 20;  // bounded: a quarter of a gigabyte at most
    constexpr int kTicks = 3;
    for (const auto& c : cases) {
        Server server;
        ScopedEnv com("ZENTRAV_COM4", "tcp://127.0.0.1:" + std::to_string(server.port()));
        Receiver r;
        ASSERT_TRUE(r.gps.Conecta(4));
        ASSERT_TRUE(r.until([&] { return server.accept(); }, 5000)) << c.what;
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> sent{0};
        std::thread flood([&] {
            while (!stop && sent < kFloodBytes) {
                try {
                    server.send(c.block);
                } catch (const std::runtime_error&) {
                    return;
                }
                sent += c.block.size();
            }
        });
        const long before = test::residentKb(getpid());
        // Three ticks of the receiver while the flood goes on: each comes when it is due.
        for (int tick = 1; tick <= kTicks; ++tick) {
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (std::chrono::steady_clock::now() < due) r.waiter.dispatch(20);
            r.tick();
            EXPECT_EQ(r.gps.readsClosed(), tick) << c.what;
        }
        const long grown = test::residentKb(getpid()) - before;
        stop = true;
        server.hangUp();
        flood.join();
        server.drop();
        EXPECT_GT(sent.load(), 1u << 20) << c.what << ": the peer did flood";
        EXPECT_LT(grown, 16 * 1024 + test::kSanitizerHeldKb) << c.what << ": kB more resident memory while flooded";
        EXPECT_EQ(r.gps.cTime.has_value(), c.decodes) << c.what << ": the good sentence inside";
    }
}

// A free TCP port of the loopback, as far as anyone can tell now.
int freePort() {
    Server probe;
    return probe.port();
}

TEST(GpsdSource, ReadsTheSentencesGpsdRelays) {
    test::TempDir dir;
    // A recorded multi-constellation receiver: GGA and RMC once a second, with other sentences.
    std::string log;
    for (int s = 0; s < 20; ++s) {
        char time[16];
        std::snprintf(time, sizeof time, "1235%02d", s);
        log += nmeaSentence("GNGGA," + std::string(time) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        log += nmeaSentence("GNRMC," + std::string(time) + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
        log += nmeaSentence("GPGSV,1,1,04,03,03,111,30,04,15,270,41,06,01,010,22,13,06,292,35");
    }
    test::writeFile(dir.file("receiver.nmea"), log);
    // gpsfake starts a private gpsd on the port and plays the log to it once a client watches.
    std::unique_ptr<test::Process> gpsfake;
    int port = 0;
    for (int attempt = 0; attempt < 3 && !gpsfake; ++attempt) {
        port = freePort();
        gpsfake = std::make_unique<test::Process>(
            "/usr/bin/gpsfake", std::vector<std::string>{"-q", "-c", "0.1", "-P", std::to_string(port), dir.file("receiver.nmea")},
            std::map<std::string, std::string>{{"TMPDIR", dir.path()}});
        // Wait for gpsd to listen.
        bool listening = false;
        for (int i = 0; i < 100 && !listening && gpsfake->running(); ++i) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            listening = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!listening) gpsfake.reset();
    }
    ASSERT_TRUE(gpsfake) << "gpsfake did not start a gpsd (Debian packages gpsd and gpsd-clients)";

    ScopedEnv com("ZENTRAV_COM4", "gpsd://127.0.0.1:" + std::to_string(port));
    Receiver r;
    ASSERT_TRUE(r.gps.Conecta(4)) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0].text);
    ASSERT_TRUE(r.until([&] { return r.gps.cTime && r.gps.cDate; }, 30000)) << "gpsd relayed GGA and RMC";
    EXPECT_EQ(r.gps.cDate, "23/03/94");
    EXPECT_EQ(r.gps.cLoc, "JN58SC");
    EXPECT_EQ(r.gps.CMsgErr, "OK");
    r.tick();
    EXPECT_EQ(r.gps.nRetry, 0);
    for (const auto& piece : r.gps.aNMEA)
        EXPECT_TRUE(!piece || piece->find('{') == std::string::npos) << "no JSON in the pieces: " << *piece;
    gpsfake->kill(SIGTERM);
    gpsfake->wait(10000);
}

}  // namespace
}  // namespace zentrav
