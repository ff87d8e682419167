// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic choice of a receiver for COM4: the devices it tries and in what order, a receiver
// found among silent and busy devices (pseudo-terminals under a device folder of the test's own,
// ZENTRAV_DEVICES), the device remembered in the settings file and tried first the next time,
// gpsd chosen when it serves a receiver (a private gpsd started by gpsfake, asked "?DEVICES;"),
// and the box when there is nothing at all to read.
#include "gps/autosource.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gps/nmea.h"
#include "gps/tgps.h"
#include "platform/config.h"
#include "support/net.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/receiver.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

using test::ScopedEnv;

const std::string kGga = nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");

using Receiver = test::HandReceiver;

// A receiver on a pseudo-terminal: a fix every 200 ms, written by a thread of its own.
class Talking {
public:
    Talking() : thread_([this] {
        while (!stop_) {
            if (write(pty_.master(), kGga.data(), kGga.size()) < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }) {}
    ~Talking() {
        stop_ = true;
        thread_.join();
    }
    const std::string& path() const { return pty_.path(); }

private:
    test::Pty pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A folder standing for /dev: `name` under it a symbolic link to the device.
void plug(const test::TempDir& devices, const std::string& name, const std::string& device) {
    const std::string path = devices.file(name);
    const std::size_t slash = path.rfind('/');
    std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
    ASSERT_EQ(symlink(device.c_str(), path.c_str()), 0) << path;
}

TEST(AutomaticChoice, TheDevicesInTheirOrder) {
    test::TempDir dev;
    for (const char* name : {"ttyACM0", "ttyACM1", "ttyACM2", "ttyACM10", "ttyUSB0", "ttyUSB1", "ttyS0", "null"})
        test::writeFile(dev.file(name), "");
    plug(dev, "serial/by-id/usb-u-blox_GNSS-if00", dev.file("ttyACM1"));
    plug(dev, "serial/by-id/usb-Prolific_USB-Serial-if00-port0", dev.file("ttyUSB1"));
    const std::string root = dev.path().substr(0, dev.path().size() - 1);
    const std::vector<std::string> expected = {
        dev.file("ttyUSB1"),                                         // kept last time
        dev.file("serial/by-id/usb-u-blox_GNSS-if00"),              // stable names, in order
        dev.file("ttyACM0"), dev.file("ttyACM2"), dev.file("ttyACM10"),  // ttyACM1 is the u-blox
        dev.file("ttyUSB0"),                                         // ttyUSB1 was the last one
    };
    EXPECT_EQ(serialCandidates(root, dev.file("ttyUSB1")), expected);
    EXPECT_EQ(serialCandidates(root, dev.file("gone"))[0], dev.file("serial/by-id/usb-Prolific_USB-Serial-if00-port0"))
        << "a device kept last time that is gone is passed over";
    EXPECT_TRUE(serialCandidates(dev.file("nothing-here"), "").empty());
}

TEST(AutomaticChoice, GpsdAnswersWithItsDevices) {
    const struct {
        const char* line;
        std::vector<std::string> paths;
    } cases[] = {
        {R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/ttyACM0","driver":"u-blox","activated":"2026-12-14T10:00:00.000Z"}]})",
         {"/dev/ttyACM0"}},
        {R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/3"},{"class":"DEVICE","path":"/dev/ttyUSB0"}]})",
         {"/dev/pts/3", "/dev/ttyUSB0"}},
        {R"({"class":"DEVICES","devices":[]})", {}},
        {R"({"class":"VERSION","release":"3.22"})", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(gpsdDevicePaths(c.line), c.paths) << c.line;
}

// Among a silent device and a busy one, the receiver that speaks is found, read, and remembered:
// the next search tries it first.
TEST(AutomaticChoice, FindsTheReceiverThatSpeaks) {
    test::TempDir dev, config;
    ScopedEnv noGpsd("ZENTRAV_GPSD", "127.0.0.1:9");
    ScopedEnv devices("ZENTRAV_DEVICES", dev.path().substr(0, dev.path().size() - 1));
    ScopedEnv home("XDG_CONFIG_HOME", config.path());
    test::Pty silent;
    test::Pty busy;
    Talking receiver;
    plug(dev, "ttyACM0", silent.path());
    plug(dev, "ttyACM1", busy.path());
    plug(dev, "ttyUSB0", receiver.path());
    // Another program holds ttyACM1, as gpsd does a device it serves.
    const int held = open(busy.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    {
        Receiver r;
        ASSERT_TRUE(r.gps.Conecta(4)) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0].text);
        EXPECT_EQ(r.gps.status().link, GpsLink::Searching);
        ASSERT_TRUE(r.until([&] { return r.gps.cTime.has_value(); }, 15000)) << linkWords(r.gps.status());
        EXPECT_EQ(r.gps.status().chosen, dev.file("ttyUSB0"));
        EXPECT_EQ(r.gps.status().link, GpsLink::Receiving);
        EXPECT_TRUE(r.messages.boxes.empty());
        ASSERT_TRUE(r.until([&] { return readSetting("ports", "last").has_value(); }, 5000));
        EXPECT_EQ(readSetting("ports", "last"), dev.file("ttyUSB0"));
        EXPECT_EQ(readSetting("ports", "lastspeed"), "4800");
    }
    // The next time it is tried first: found at once, without waiting for the silent one.
    Receiver again;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(again.gps.Conecta(4));
    ASSERT_TRUE(again.until([&] { return again.gps.cTime.has_value(); }, 15000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kQuietDeviceMs))
        << "the device kept last time comes first";
    close(held);
}

// Nothing to read at all: no gpsd, no device. A device held by another program, or one the user
// may not open, is named in the box.
TEST(AutomaticChoice, NothingToReadIsAFailedOpen) {
    test::TempDir dev, config;
    ScopedEnv noGpsd("ZENTRAV_GPSD", "127.0.0.1:9");
    ScopedEnv devices("ZENTRAV_DEVICES", dev.path().substr(0, dev.path().size() - 1));
    ScopedEnv home("XDG_CONFIG_HOME", config.path());
    {
        Receiver r;
        EXPECT_TRUE(r.gps.Conecta(4));
        ASSERT_TRUE(r.until([&] { return r.gps.status().link == GpsLink::OpenFailed; }, 10000));
        ASSERT_EQ(r.messages.boxes.size(), 1u);
        const std::string root = dev.path().substr(0, dev.path().size() - 1);
        EXPECT_EQ(r.messages.boxes[0].text, "Fallo al abrir Com4:\nNo se encuentra ning\xfan receptor: ni gpsd en 127.0.0.1:9 ni "
                                            "dispositivos en " + root + "/serial/by-id, " + root + "/ttyACM* o " + root +
                                            "/ttyUSB*");
        EXPECT_FALSE(r.gps.Connect());
    }
    test::Pty busy;
    plug(dev, "ttyUSB0", busy.path());
    const int held = open(busy.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    Receiver r;
    EXPECT_TRUE(r.gps.Conecta(4));
    ASSERT_TRUE(r.until([&] { return r.gps.status().link == GpsLink::OpenFailed; }, 10000));
    ASSERT_EQ(r.messages.boxes.size(), 1u);
    EXPECT_NE(r.messages.boxes[0].text.find("en uso por otro programa"), std::string::npos) << r.messages.boxes[0].text;
    EXPECT_NE(r.messages.boxes[0].text.find(dev.file("ttyUSB0")), std::string::npos) << r.messages.boxes[0].text;
    close(held);
}

// gpsd serving a receiver comes first, before any device: a private gpsd (gpsfake) answering
// "?DEVICES;" with the receiver it plays.
TEST(AutomaticChoice, GpsdServingAReceiverComesFirst) {
    test::TempDir dir, config;
    ScopedEnv home("XDG_CONFIG_HOME", config.path());
    std::string log;
    for (int s = 0; s < 40; ++s) {
        char time[16];
        std::snprintf(time, sizeof time, "1235%02d", s);
        log += nmeaSentence("GNGGA," + std::string(time) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        log += nmeaSentence("GNRMC," + std::string(time) + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    }
    test::writeFile(dir.file("receiver.nmea"), log);
    const int port = test::freePort();
    // -p: gpsd serves the device at once, not only once a client watches it.
    test::Process gpsfake("/usr/bin/gpsfake", {"-q", "-p", "-c", "0.2", "-P", std::to_string(port), dir.file("receiver.nmea")},
                          {{"TMPDIR", dir.path()}});
    ScopedEnv gpsd("ZENTRAV_GPSD", "127.0.0.1:" + std::to_string(port));
    // A device that speaks too: gpsd comes first all the same.
    test::TempDir dev;
    ScopedEnv devices("ZENTRAV_DEVICES", dev.path().substr(0, dev.path().size() - 1));
    Talking other;
    plug(dev, "ttyACM0", other.path());
    bool found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
        Receiver r;
        ASSERT_TRUE(r.gps.Conecta(4));
        if (!r.until([&] { return r.gps.cDate.has_value() || !r.gps.status().chosen.empty(); }, 10000)) continue;
        if (r.gps.status().chosen.rfind("gpsd ", 0) != 0) {
            // gpsd was not serving its device yet: it is still starting.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            continue;
        }
        found = true;
        EXPECT_EQ(r.gps.status().chosen.substr(0, 10), "gpsd /dev/") << r.gps.status().chosen;
        ASSERT_TRUE(r.until([&] { return r.gps.cDate.has_value(); }, 15000)) << "gpsd relays the sentences";
        EXPECT_EQ(r.gps.cDate, "23/03/94");
    }
    EXPECT_TRUE(found) << "gpsfake's gpsd was not chosen (Debian packages gpsd and gpsd-clients)";
    gpsfake.kill(SIGTERM);
    gpsfake.wait(10000);
}

}  // namespace
}  // namespace zentrav
