// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port layer over real pseudo-terminals: names, opening and its three messages, line
// settings as the terminal holds them, reads with the time-out, writes, closing, and the waits
// that do not block.
#include "serial/comport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "serial/portwait.h"
#include "support/openport.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

using test::Pty;
using test::ScopedEnv;

// The cases pin the naming rule: a port number is written unpadded between "Com" and ":", 100
// gives "Com**:", and zero and negatives are formatted as they come, so -5 gives "Com-5:".
TEST(ComPort, PortNamesAndDevices) {
    const struct {
        int port;
        const char* name;
    } names[] = {{1, "Com1:"}, {4, "Com4:"}, {10, "Com10:"}, {12, "Com12:"}, {99, "Com99:"},
                 {100, "Com**:"}, {-5, "Com-5:"}, {0, "Com0:"}};
    for (const auto& c : names) EXPECT_EQ(comPortName(c.port), c.name) << c.port;

    // Each ScopedEnv points one port at a source through its ZENTRAV_COMn variable. Ports without
    // a variable fall back to /dev/ttyS with the number less one, as Com2: giving /dev/ttyS1 and
    // Com99: giving /dev/ttyS98 show.
    ScopedEnv com10("ZENTRAV_COM10", "/dev/ttyUSB7");
    ScopedEnv com11("ZENTRAV_COM11", "/dev/serial/by-id/usb-u-blox_GNSS-if00@9600");
    ScopedEnv com12("ZENTRAV_COM12", "gpsd://localhost:2947");
    const struct {
        const char* name;
        const char* source;
        const char* device;
    } devices[] = {{"Com10:", "/dev/ttyUSB7", "/dev/ttyUSB7"},
                   {"Com11:", "/dev/serial/by-id/usb-u-blox_GNSS-if00@9600", "/dev/serial/by-id/usb-u-blox_GNSS-if00"},
                   {"Com12:", "gpsd://localhost:2947", "gpsd://localhost:2947"},
                   {"Com2:", "/dev/ttyS1", "/dev/ttyS1"},
                   {"Com99:", "/dev/ttyS98", "/dev/ttyS98"},
                   {"Com**:", "", ""},
                   {"Com0:", "", ""},
                   {"Com-5:", "", ""},
                   {"COM4:", "", ""},
                   {"Com4", "", ""}};
    for (const auto& c : devices) {
        EXPECT_EQ(comSourceName(c.name), c.source) << c.name;
        EXPECT_EQ(comDevicePath(c.name), c.device) << c.name;
    }

    // The cases show when a source is cut at its '@'. "@9600" gives baud 9600, and 12345 is split
    // too though no standard rate. A bare "@", a non-numeric suffix and a nine-digit one leave the
    // text whole with baud 0. An empty device before "@4800" is still split.
    const struct {
        const char* source;
        const char* device;
        int baud;
    } speeds[] = {{"/dev/ttyUSB0@9600", "/dev/ttyUSB0", 9600}, {"/dev/ttyUSB0@115200", "/dev/ttyUSB0", 115200},
                  {"/dev/ttyUSB0", "/dev/ttyUSB0", 0},         {"/dev/ttyUSB0@", "/dev/ttyUSB0@", 0},
                  {"/dev/odd@name", "/dev/odd@name", 0},       {"/dev/ttyUSB0@12345", "/dev/ttyUSB0", 12345},
                  {"@4800", "", 4800},                         {"/dev/x@123456789", "/dev/x@123456789", 0}};
    for (const auto& c : speeds) {
        const DeviceAndSpeed split = splitDeviceSpeed(c.source);
        EXPECT_EQ(split.device, c.device) << c.source;
        EXPECT_EQ(split.baud, c.baud) << c.source;
    }
}

TEST(ComPort, MissingDeviceShowsTheBoxAndOpensNothing) {
    test::TempDir dir;
    for (int port : {4, 10}) {
        const std::string name = comPortName(port);
        // dir.file names a path inside the temporary directory that is never created, so the open
        // fails with the device absent.
        ScopedEnv device("ZENTRAV_COM" + std::to_string(port), dir.file("no-such-device"));
        RecordingMessages messages;
        // The open answers -1 and raises exactly one Information box whose second line names the
        // missing path, both for a one-digit and a two-digit port.
        EXPECT_EQ(OPENCOM(messages, port, 4800), -1) << port;
        ASSERT_EQ(messages.boxes.size(), 1u) << port;
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::Information);
        EXPECT_EQ(messages.boxes[0].text, "Fallo al abrir " + name + "\nNo existe \"" + dir.file("no-such-device") +
                                              "\": el receptor no est\xe1 conectado o tiene otro nombre (mejor el de "
                                              "/dev/serial/by-id)");
        EXPECT_EQ(messages.boxes[0].title, "Information");
    }
}

// The second line of the box, for each way an open fails.
TEST(ComPort, TheReasonOfAFailedOpen) {
    test::TempDir dir;
    const std::string device = dir.file("ttyACM0");
    // An empty regular file is enough here, since comFailureReason only builds text from the
    // failure and the file's group.
    test::writeFile(device, "");
    const group* dialout = getgrnam("dialout");
    const std::string group = dialout ? "dialout" : "root";
    // A uid of -1 leaves the owner as it is and changes only the group: dialout when the system
    // has it, otherwise root, which is the group the permission advice is expected to name.
    ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), dialout ? dialout->gr_gid : 0), 0);
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    // Each case pairs a failed step and its errno with the text. EACCES at Open gives the group
    // advice and EWOULDBLOCK at InUse the busy-device text. EIO at Open means unplugged. ENOTTY
    // and EINVAL at Configure give the not-a-serial-port and refused-settings texts. Any other
    // errno, as EMFILE, falls back to the quoted device and the system's error string.
    const struct {
        const char* what;
        ComFailure failure;
        std::string reason;
    } cases[] = {
        {"permission", {ComFailure::Step::Open, EACCES},
         "Sin permiso para abrir \"" + device + "\": el usuario debe pertenecer al grupo \"" + group +
             "\" (sudo usermod -aG " + group + " $USER, y volver a entrar)"},
        {"in use", {ComFailure::Step::InUse, EWOULDBLOCK},
         "El dispositivo \"" + device + "\" est\xe1 en uso por otro programa (gpsd, por ejemplo: l\xe9\x61lo entonces "
                                          "con gpsd://localhost:2947)"},
        {"unplugged", {ComFailure::Step::Open, EIO},
         "El dispositivo \"" + device + "\" no responde: el receptor se ha desconectado"},
        {"not a terminal", {ComFailure::Step::Configure, ENOTTY}, "\"" + device + "\" no es un puerto serie"},
        {"refused settings", {ComFailure::Step::Configure, EINVAL},
         "\"" + device + "\" no admite esa velocidad o ese formato de l\xednea"},
        {"other", {ComFailure::Step::Open, EMFILE}, "\"" + device + "\": Too many open files"},
    };
    for (const auto& c : cases) EXPECT_EQ(comFailureReason(device, c.failure), c.reason) << c.what;
}

// A user who may not open the device, for real: a child that has given up root opens it. The
// advice names the device's group only when that group may read and write it.
TEST(ComPort, AUserWhoMayNotOpenTheDeviceIsToldWhatHelps) {
    // Creating device nodes with mknod and switching to another user both need root, so the test
    // is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const group* dialout = getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "this system has no dialout group";
    const struct {
        const char* what;
        gid_t group;
        mode_t mode;
        std::string advice;  // after "Sin permiso para abrir "DEVICE": "
    } cases[] = {
        {"the group may read and write", dialout->gr_gid, 0660,
         "el usuario debe pertenecer al grupo \"dialout\" (sudo usermod -aG dialout $USER, y volver a entrar)"},
        {"only the owner may", 0, 0600,
         "sus permisos (crw------- root root) no lo dejan abrir a otros usuarios; una regla de udev "
         "(MODE=\"0660\", GROUP=\"dialout\") o gpsd (gpsd://localhost:2947) lo resuelven"},
        {"the group may only read", dialout->gr_gid, 0640,
         "sus permisos (crw-r----- root dialout) no lo dejan abrir a otros usuarios; una regla de udev "
         "(MODE=\"0660\", GROUP=\"dialout\") o gpsd (gpsd://localhost:2947) lo resuelven"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        // Mode 0755 lets the unprivileged child search the temporary directory and reach the
        // device inside it.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        // A character device like a receiver's (the null device's numbers: opening it is harmless).
        const std::string device = dir.file("ttyACM0");
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | c.mode, makedev(1, 3)), 0) << c.what;
        // Owner root and the case's group; chmod sets the mode again because the mode given to
        // mknod is reduced by the umask.
        ASSERT_EQ(chown(device.c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        // The child reports through this pipe: "opened" if the open succeeded, otherwise the
        // reason text the parent compares.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t kNobody = 65534;
            // Groups are dropped first, then the gid, then the uid, since after setuid the process
            // could no longer change its groups. 65534 is the unprivileged id used. Exit 2 marks a
            // failed drop so the parent's status check fails instead of the test passing as root.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
            ComFailure failure;
            const bool opened = openComDevice(device, 4800, 0, 8, 0, &failure) >= 0;
            const std::string reason = opened ? "opened" : comFailureReason(device, failure);
            // _exit ends the forked child without running exit handlers or flushing stdio buffers
            // copied from the parent.
            if (write(out[1], reason.data(), reason.size()) < 0) _exit(3);
            _exit(0);
        }
        // The parent closes its own write end so that read sees end of file once the child exits;
        // with it open the loop would block forever.
        close(out[1]);
        std::string reason;
        char buf[512];
        // Reads until end of file, appending each chunk, since the text may arrive in more than
        // one read.
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) reason.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << status;
        // With the group allowed to read and write, the advice is to join the group. When the
        // group may only read or the node is owner-only, the advice shows the mode in ls form with
        // owner and group, as "crw-r----- root dialout".
        EXPECT_EQ(reason, "Sin permiso para abrir \"" + device + "\": " + c.advice) << c.what;
    }
}

// The layer's codes as the cases use them: parity 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop
// bits 0 one, 1 one and a half, 2 two. One and a half maps to CSTOPB and is accepted with 5 data
// bits.
TEST(ComPort, LineSettingsWritten) {
    const struct {
        const char* what;
        int baud, parity, dataBits, stopBits;
        speed_t speed;
        tcflag_t size, parityFlags, stopFlag;
    } cases[] = {
        {"defaults", 2400, 0, 8, 0, B2400, CS8, 0, 0},
        {"receiver", 4800, 0, 8, 0, B4800, CS8, 0, 0},
        {"odd, 7 bits, two stop", 9600, 1, 7, 2, B9600, CS7, PARENB | PARODD, CSTOPB},
        {"even", 19200, 2, 8, 0, B19200, CS8, PARENB, 0},
        {"mark", 4800, 3, 7, 0, B4800, CS7, PARENB | PARODD | CMSPAR, 0},
        {"space", 4800, 4, 6, 0, B4800, CS6, PARENB | CMSPAR, 0},
        {"one and a half with 5 bits", 1200, 0, 5, 1, B1200, CS5, 0, CSTOPB},
        {"low 8 bits only", 115200, 0x100, 0x108, 0x102, B115200, CS8, 0, CSTOPB},
    };
    // The last case shows that only the low byte of parity, data bits and stop bits counts: 0x100
    // reads as no parity, 0x108 as 8 bits and 0x102 as two stop bits.
    for (const auto& c : cases) {
        termios t{};
        // What the port had and the layer does not set stays: the flow control characters.
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
        // The starting flags are ones the layer must clear: hardware and software flow control, CR
        // translation, stripping, canonical mode, echo, signals and output processing.
        t.c_cflag = CRTSCTS | PARENB | CSTOPB;
        t.c_iflag = IXON | IXOFF | ICRNL | IGNPAR | ISTRIP;
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_oflag = OPOST;
        ASSERT_TRUE(applyLineSettings(t, c.baud, c.parity, c.dataBits, c.stopBits)) << c.what;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.what;
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.what;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.what;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags) << c.what;
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stopFlag) << c.what;
        // CLOCAL makes the line ignore modem control lines and CREAD enables the receiver; both
        // must come out set.
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << c.what;
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << c.what << ": no hardware flow control";
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u) << c.what << ": no software flow control";
        EXPECT_NE(t.c_iflag & INPCK, 0u) << c.what << ": parity checking on";
        EXPECT_EQ(t.c_iflag & (IGNPAR | IGNBRK), tcflag_t(IGNPAR | IGNBRK))
            << c.what << ": bytes with framing or parity errors, and breaks, dropped";
        EXPECT_EQ(t.c_iflag & (PARMRK | BRKINT | ISTRIP | INLCR | IGNCR | ICRNL), 0u) << c.what << ": NUL and every other byte kept";
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.what;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.what;
        EXPECT_EQ(t.c_cc[VSTART], 0x11) << c.what;
        EXPECT_EQ(t.c_cc[VSTOP], 0x13) << c.what;
    }
    // Refused inputs: a baud with no speed constant, a zero baud, 4 or 9 data bits, a parity code
    // of 5, stop code 3, and one and a half stop bits with 8 data bits. Each must make
    // applyLineSettings answer false.
    const struct {
        const char* what;
        int baud, parity, dataBits, stopBits;
    } refused[] = {{"unknown baud rate", 12345, 0, 8, 0}, {"no baud rate", 0, 0, 8, 0}, {"9 data bits", 4800, 0, 9, 0},
                   {"4 data bits", 4800, 0, 4, 0},       {"parity 5", 4800, 5, 8, 0},   {"stop bits 3", 4800, 0, 8, 3},
                   {"1.5 stop bits with 8 data bits", 4800, 0, 8, 1}};
    for (const auto& c : refused) {
        termios t{};
        EXPECT_FALSE(applyLineSettings(t, c.baud, c.parity, c.dataBits, c.stopBits)) << c.what;
    }
}

// The settings are read back from the slave side of a real pseudo-terminal. OPENCOM with no
// arguments uses Com1: at 2400 baud, 8 data bits, no parity and one stop bit.
TEST(ComPort, APseudoTerminalTakesTheReceiversLine) {
    const struct {
        const char* what;
        bool defaults;
        int baud, stopBits;
        speed_t speed;
        tcflag_t stopFlag;
    } cases[] = {{"defaults", true, 2400, 0, B2400, 0}, {"receiver", false, 4800, 0, B4800, 0},
                 {"two stop bits", false, 38400, 2, B38400, CSTOPB}};
    for (const auto& c : cases) {
        Pty pty;
        ScopedEnv device(c.defaults ? "ZENTRAV_COM1" : "ZENTRAV_COM3", pty.path());
        RecordingMessages messages;
        const int handle = c.defaults ? OPENCOM(messages) : OPENCOM(messages, 3, c.baud, 0, 8, c.stopBits);
        // A handle above 2 is a fresh descriptor, not standard input, output or error.
        ASSERT_GT(handle, 2) << c.what;
        EXPECT_TRUE(messages.boxes.empty()) << c.what;
        termios t{};
        ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.what;
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8 | c.stopFlag) << c.what;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.what;
        EXPECT_TRUE(COMCLOSE(handle));
    }
}

// Each failure after the device has opened must close it again: a refused setting, a regular file
// that is no terminal, or a failed raw infrared start. Each gives -1 and exactly one box.
TEST(ComPort, RefusedSettingsAndRawInfraredCloseThePort) {
    test::TempDir dir;
    test::writeFile(dir.file("plain-file"), "not a terminal");
    const struct {
        const char* what;
        bool regularFile;
        int baud, parity, dataBits, stopBits;
        bool rawInfrared;
        const char* box;  // the device's name follows in quotes, then the reason
    } cases[] = {
        {"unknown baud rate", false, 12345, 0, 8, 0, false, "Fallo al configurar Com4:\n\"%s\" no admite"},
        {"9 data bits", false, 4800, 0, 9, 0, false, "Fallo al configurar Com4:\n\"%s\" no admite"},
        {"parity 5", false, 4800, 5, 8, 0, false, "Fallo al configurar Com4:\n\"%s\" no admite"},
        {"1.5 stop bits with 8 data bits", false, 4800, 0, 8, 1, false, "Fallo al configurar Com4:\n\"%s\" no admite"},
        {"not a terminal", true, 4800, 0, 8, 0, false, "Fallo al configurar Com4:\n\"%s\" no es un puerto serie"},
        {"raw infrared", false, 4800, 0, 8, 0, true, "Fallo al iniciar RAWIR"},
    };
    for (const auto& c : cases) {
        Pty pty;
        const std::string path = c.regularFile ? dir.file("plain-file") : pty.path();
        ScopedEnv device("ZENTRAV_COM4", path);
        RecordingMessages messages;
        EXPECT_EQ(OPENCOM(messages, 4, c.baud, c.parity, c.dataBits, c.stopBits, c.rawInfrared), -1) << c.what;
        ASSERT_EQ(messages.boxes.size(), 1u) << c.what;
        std::string box = c.box;
        // The "%s" in the expected text is replaced by the path. Only that prefix of the box is
        // compared, since the reason goes on after it.
        if (const std::size_t at = box.find("%s"); at != std::string::npos) box.replace(at, 2, path);
        EXPECT_EQ(messages.boxes[0].text.substr(0, box.size()), box) << c.what;
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::Information) << c.what;
        // Nothing stays open: the device is free for the next one at once.
        const int probe = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(probe, 0) << c.what;
        EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << c.what;
        close(probe);
    }
    // The infrared calls alone: switching on fails for port 3, and switching off answers true.
    EXPECT_FALSE(RAWIRON(3));
    EXPECT_TRUE(RAWIROFF(3));
}

// First it probes whether the pseudo-terminal keeps PARENB. If it does, a parity request would
// succeed and the case cannot be shown, so the test skips. Otherwise it clears the flag again and
// expects the open to notice that even parity did not take.
TEST(ComPort, ALineWithoutParityRefusesParity) {
    Pty pty;
    termios probe{};
    tcgetattr(pty.slave(), &probe);
    probe.c_cflag |= PARENB;
    tcsetattr(pty.slave(), TCSANOW, &probe);
    tcgetattr(pty.slave(), &probe);
    if (probe.c_cflag & PARENB) GTEST_SKIP() << "this system's pseudo-terminals hold parity settings";
    probe.c_cflag &= ~PARENB;
    tcsetattr(pty.slave(), TCSANOW, &probe);

    ScopedEnv device("ZENTRAV_COM4", pty.path());
    RecordingMessages messages;
    // Parity code 2 is even, which this terminal drops, so configuring fails with the
    // refused-settings text.
    EXPECT_EQ(OPENCOM(messages, 4, 4800, 2), -1);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "Fallo al configurar Com4:\n\"" + pty.path() +
                                          "\" no admite esa velocidad o ese formato de l\xednea");
}

TEST(ComPort, AnOpenPortIsNotShared) {
    Pty pty;
    ScopedEnv device("ZENTRAV_COM4", pty.path());
    RecordingMessages messages;
    // While the first handle is open, a second open of the same device fails with the in-use text.
    // After COMCLOSE it opens again.
    const int first = OPENCOM(messages, 4, 4800);
    ASSERT_GT(first, 0);
    EXPECT_EQ(OPENCOM(messages, 4, 4800), -1);
    ASSERT_EQ(messages.boxes.size(), 1u);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(messages.boxes[0].text.rfind("Fallo al abrir Com4:\nEl dispositivo \"" + pty.path() + "\" est\xe1 en uso", 0), 0u)
        << messages.boxes[0].text;
    EXPECT_TRUE(COMCLOSE(first));
    const int second = OPENCOM(messages, 4, 4800);
    EXPECT_GT(second, 0) << "free again after the close";
    EXPECT_TRUE(COMCLOSE(second));
    // F_GETFD fails on a number that is no longer an open descriptor, showing COMCLOSE really
    // closed it.
    EXPECT_EQ(fcntl(second, F_GETFD), -1) << "the descriptor is closed";
    // COMCLOSE answers true even when there is nothing to close, as for -1.
    EXPECT_TRUE(COMCLOSE(-1)) << "a close that fails still answers true";
}

using OpenPort = test::OpenPortTest;

// The fixture provides `handle`, open on the slave of `pty`. On a silent line COMREAD returns
// empty only after its full time-out, and READCOMM answers -1 leaving the buffer as it was.
TEST_F(OpenPort, ASilentLineReadsNothingAfterTheTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(COMREAD(handle, 1024), "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kComReadTimeoutMs))
        << "the read waits its whole time-out for bytes";
    std::string buffer = "untouched";
    EXPECT_EQ(READCOMM(handle, buffer, 16), -1);
    EXPECT_EQ(buffer, "untouched");
}

TEST_F(OpenPort, ReadsDeliverEveryByteUpToTheCount) {
    // The explicit length of 12 keeps the two embedded NULs and what follows; building from the
    // literal alone would stop at the first NUL.
    const std::string bytes("$GP\0\0GGA\r\n\x1a\xba", 12);
    pty.send(bytes);
    // The first 5 bytes are "$GP" and both NULs; the second read gets the other 7.
    EXPECT_EQ(COMREAD(handle, 5), bytes.substr(0, 5)) << "NUL bytes are delivered";
    EXPECT_EQ(COMREAD(handle, 1024), bytes.substr(5)) << "a short read returns what came";

    // At most 1024 bytes a read; the rest waits for the next one.
    std::string big(1500, 'x');
    // Letters cycle a to z, so a chunk returned out of place would not match.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    pty.send(big);
    // Asking for 5000 returns 1024, the cap per read. READCOMM then gets the remaining 1500 - 1024
    // = 476 bytes and replaces the buffer's four dashes rather than appending.
    EXPECT_EQ(COMREAD(handle, 5000), big.substr(0, 1024));
    std::string buffer(4, '-');
    EXPECT_EQ(READCOMM(handle, buffer, 1024), 476);
    EXPECT_EQ(buffer, big.substr(1024));
    EXPECT_EQ(COMREAD(handle, 0), "");
}

TEST_F(OpenPort, WritesSendTheWholeText) {
    // An empty text is refused, and a count of 0 gives -1 from WRITECOMM.
    EXPECT_FALSE(COMSEND(handle, ""));
    EXPECT_EQ(WRITECOMM(handle, "abc", 0), -1);
    // The command carries a NUL in the middle, so it must be sent by its length and not as a C
    // string.
    const std::string command = std::string("$PSRF") + '\0' + "100*3F\r\n";
    EXPECT_TRUE(COMSEND(handle, command));
    EXPECT_EQ(WRITECOMM(handle, "abcdef", 3), 3);
    // A count of 10 on "xy" sends only its 2 bytes and answers 2.
    EXPECT_EQ(WRITECOMM(handle, "xy", 10), 2) << "never past the text";
    // The slave side must have written, in order, the command, then "abc" (the first 3 of
    // "abcdef"), then "xy".
    EXPECT_EQ(pty.receive(1000), command + "abcxy");
    EXPECT_FALSE(COMSEND(-1, "lost"));
}

TEST_F(OpenPort, AHungUpLineReadsNothing) {
    // After a hang-up, COMREAD returns empty and READCOMM answers -1.
    pty.hangUp();
    EXPECT_EQ(COMREAD(handle, 1024), "");
    std::string buffer;
    EXPECT_EQ(READCOMM(handle, buffer, 10), -1);
}

TEST_F(OpenPort, PollingWaitCompletesCancelsAndExpires) {
    // read arms one wait with a count, a time-out and a completion. dispatch(ms) waits up to that
    // long and answers true when the completion ran. expire completes at once, and cancel drops
    // the wait.
    PollPortWaiter waiter;
    std::vector<std::string> results;
    auto keep = [&](std::string bytes) { results.push_back(std::move(bytes)); };

    // Complete as soon as the count has arrived.
    waiter.read(handle, 4, kComReadTimeoutMs, keep);
    EXPECT_TRUE(waiter.pending());
    // dispatch(0) only polls; with no bytes yet the completion does not run.
    EXPECT_FALSE(waiter.dispatch(0)) << "nothing has come yet";
    pty.send("ABCDEF");
    // Six bytes arrive but the count is 4, so the completion gets "ABCD" and "EF" stays in the
    // port for the next read.
    EXPECT_TRUE(waiter.dispatch(5000));
    EXPECT_FALSE(waiter.pending());
    ASSERT_EQ(results, std::vector<std::string>{"ABCD"});

    // Expired: what the port holds now.
    waiter.read(handle, 1024, kComReadTimeoutMs, keep);
    // expire completes with whatever is waiting, here the "EF" left from the first read.
    EXPECT_TRUE(waiter.expire());
    EXPECT_EQ(results.back(), "EF");

    // Cancelled: the completion never runs and the bytes stay in the port.
    waiter.read(handle, 1024, kComReadTimeoutMs, keep);
    waiter.cancel();
    pty.send("GH");
    // After cancel neither dispatch nor expire runs the completion, so "GH" is still there for
    // COMREAD.
    EXPECT_FALSE(waiter.dispatch(50));
    EXPECT_FALSE(waiter.expire());
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(COMREAD(handle, 2), "GH");

    // Time-out with nothing, then a hung-up line finishing at once.
    waiter.read(handle, 1024, 20, keep);
    EXPECT_TRUE(waiter.dispatch(5000));
    EXPECT_EQ(results.back(), "");
    pty.hangUp();
    waiter.read(handle, 1024, 60000, keep);
    EXPECT_TRUE(waiter.dispatch(5000)) << "a hung-up line does not wait for its time-out";
    // Four completions in all: "ABCD", "EF", the empty time-out, and the one from the hung-up
    // line.
    EXPECT_EQ(results.size(), 4u);
}

TEST_F(OpenPort, DrainingTakesEverythingTheLineHolds) {
    std::string big(3000, ' ');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    pty.send(big);
    // drainPort appends to what `got` already holds, so the "kept:" prefix must survive.
    std::string got = "kept:";
    EXPECT_TRUE(drainPort(handle, got)) << "the line is still up";
    // All 3000 bytes arrive in one call, more than one read's cap of 1024.
    EXPECT_EQ(got, "kept:" + big) << "more than one read's 1024 bytes at once";
    // With nothing waiting it still answers true and appends nothing, so the size stays 5 + 3000.
    EXPECT_TRUE(drainPort(handle, got)) << "nothing waiting is not a failure";
    EXPECT_EQ(got.size(), 5 + big.size());

    pty.hangUp();
    std::string last;
    // After a hang-up it answers false and appends nothing.
    EXPECT_FALSE(drainPort(handle, last)) << "a hung-up line fails";
    EXPECT_EQ(last, "");
}

TEST_F(OpenPort, AWaitForBytesReadsNone) {
    PollPortWaiter waiter;
    int completions = 0;
    auto count = [&](std::string bytes) {
        EXPECT_EQ(bytes, "");
        ++completions;
    };
    // kWaitForBytes asks only to be told that bytes have arrived: the completion gets an empty
    // string and the bytes stay in the port.
    waiter.read(handle, kWaitForBytes, 60000, count);
    EXPECT_FALSE(waiter.dispatch(20)) << "a silent line keeps it waiting";
    pty.send("$GP");
    EXPECT_TRUE(waiter.dispatch(5000));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(COMREAD(handle, 1024), "$GP") << "the bytes are left for the caller";

    waiter.read(handle, kWaitForBytes, 30, count);
    EXPECT_TRUE(waiter.dispatch(5000)) << "the time-out ends it";
    pty.hangUp();
    waiter.read(handle, kWaitForBytes, 60000, count);
    EXPECT_TRUE(waiter.dispatch(5000)) << "a hung-up line ends it at once";
    // Three completions: one for the arrival of "$GP", one for the 30 ms time-out and one for the
    // hang-up.
    EXPECT_EQ(completions, 3);
}

TEST(PortWaiters, FeedHandsOutChunksCutToTheCount) {
    // FeedPortWaiter serves pushed chunks in order and ignores the handle, -1 here, and each read
    // completes at once. A chunk longer than the count is cut, its rest served next: "0123" then
    // "456789". An empty chunk is served as empty, and an emptied feed answers "".
    FeedPortWaiter feed;
    feed.push("first line\r\n");
    feed.push("");
    feed.push("0123456789");
    std::vector<std::string> got;
    auto keep = [&](std::string bytes) { got.push_back(std::move(bytes)); };
    for (int count : {1024, 1024, 4, 1024, 1024}) feed.read(-1, count, kComReadTimeoutMs, keep);
    EXPECT_EQ(got, (std::vector<std::string>{"first line\r\n", "", "0123", "456789", ""}));
    EXPECT_TRUE(feed.empty());
}

}  // namespace
}  // namespace zentrav
