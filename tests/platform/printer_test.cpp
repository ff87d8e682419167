// SPDX-License-Identifier: GPL-3.0-or-later
// The printer port: text written byte by byte to a real named pipe, the pauses between blocks of
// 26 lines, the closing bytes, and the stop box when the port cannot be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/printer.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// Sets ZENTRAV_PRINTER for one test and puts the old value back.
class PrinterVariable {
public:
    // The old value is kept before the change; a null value unsets the variable instead of setting
    // it empty, which keeps the "no printer named" and "empty name" cases apart.
    explicit PrinterVariable(const char* value) {
        if (const char* old = std::getenv(kPrinterVariable)) old_ = old;
        if (value)
            setenv(kPrinterVariable, value, 1);
        else
            unsetenv(kPrinterVariable);
    }
    ~PrinterVariable() {
        if (old_)
            setenv(kPrinterVariable, old_->c_str(), 1);
        else
            unsetenv(kPrinterVariable);
    }

private:
    // Empty when the variable was unset before, so the destructor unsets it again rather than
    // leaving an empty value.
    std::optional<std::string> old_;
};

// The reading end of a named pipe, emptied without waiting.
class PipeReader {
public:
    // With O_NONBLOCK, opening a FIFO for reading returns at once even while no writer has it
    // open, and later reads return nothing instead of blocking.
    explicit PipeReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~PipeReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Everything written so far.
    const std::string& drain() {
        // Reads until read() returns 0 or -1 (EAGAIN once the pipe is empty), so the text returned
        // is everything read since construction; callers subtract an earlier size to get only the
        // new bytes.
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) got_.append(buf, static_cast<std::size_t>(n));
        return got_;
    }

private:
    int fd_;
    std::string got_;
};

// For example lines(2) is "Linea 1\r\nLinea 2\r\n", 18 bytes; lines(25) is 9 lines of 9 bytes plus
// 16 of 10, 241 bytes.
std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Linea " + std::to_string(i) + "\r\n";
    return text;
}

// The 64 ESC bytes every successful send must end with.
const std::string kTrailer(64, '\x1b');

TEST(SendText, WritesTheTextPausingAfterEvery26thCarriageReturnThenTheClosingBytes) {
    test::TempDir dir;
    const std::string fifo = dir.file("lp0");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PipeReader reader(fifo);
    ASSERT_TRUE(reader.ok());
    PrinterVariable printer(fifo.c_str());

    // For 60 lines the first pause comes at 241 + 9 = 250 bytes: the 26th carriage return is out,
    // its line feed not yet.
    const struct {
        const char* name;
        std::string text;
        // Bytes of the text out when each pause starts.
        std::vector<std::size_t> pausesAfter;
    } cases[] = {
        {"60 lines: two pauses, each right after the 26th and the 52nd carriage return",
         lines(60), {lines(25).size() + std::string("Linea 26\r").size(), lines(51).size() + std::string("Linea 52\r").size()}},
        {"26 lines: a pause after the last carriage return, before its line feed",
         lines(26), {lines(26).size() - 1}},
        {"25 lines: no pause", lines(25), {}},
        {"line feeds alone are no lines", std::string(40, '\n'), {}},
        {"empty text: only the closing bytes", "", {}},
        {"every byte value passes unchanged", std::string("\x00\x1a\xff\xba", 4), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessages messages;
        std::vector<int> pauseMs;
        std::vector<std::size_t> outAtPause;
        // The reader is shared by all cases, so its whole history is copied here and cut off below
        // to count only this case's bytes.
        std::string before = reader.drain();
        // The pause callback runs inside SENDTEXT, so draining there measures exactly what was
        // written when the pause began.
        SENDTEXT(c.text, messages, [&](int ms) {
            pauseMs.push_back(ms);
            outAtPause.push_back(reader.drain().size() - before.size());
        });
        const std::string out = reader.drain().substr(before.size());
        EXPECT_TRUE(messages.boxes.empty());
        EXPECT_EQ(out, c.text + kTrailer);
        EXPECT_EQ(outAtPause, c.pausesAfter);
        // Each pause asks for 6000 ms.
        EXPECT_EQ(pauseMs, std::vector<int>(c.pausesAfter.size(), 6000));
    }
}

TEST(SendText, APortThatCannotBeOpenedGivesTheStopBoxAndWritesNothing) {
    test::TempDir dir;
    const std::string fifoWithoutReader = dir.file("noreader");
    ASSERT_EQ(mkfifo(fifoWithoutReader.c_str(), 0600), 0);
    const std::string missing = dir.file("lp9");
    const std::string readOnly = dir.file("readonly");
    test::writeFile(readOnly, "");
    ASSERT_EQ(chmod(readOnly.c_str(), 0400), 0);

    struct Case {
        const char* name;
        const char* device;  // nullptr: the variable is not set
    };
    std::vector<Case> cases = {
        {"no printer named", nullptr},
        {"empty name", ""},
        {"missing device", missing.c_str()},
        {"a folder", dir.path().c_str()},
        {"a pipe nobody reads (no wait for a reader)", fifoWithoutReader.c_str()},
    };
    // Root passes file permission checks, so the read-only file is tried only by other users.
    if (geteuid() != 0) cases.push_back({"a file without write permission", readOnly.c_str()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterVariable printer(c.device);
        RecordingMessages messages;
        int pauses = 0;
        // If the port had opened, 30 lines would have paused once, so zero pauses shows nothing
        // was written after the failure.
        SENDTEXT(lines(30), messages, [&](int) { ++pauses; });
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::Stop);
        EXPECT_EQ(messages.boxes[0].text, "No pudo abrise el puerto de impresora");
        EXPECT_EQ(messages.boxes[0].title, "Stop");
        EXPECT_EQ(pauses, 0);
    }
    // Afterwards the missing device must still not exist and the read-only file must still be
    // empty.
    struct stat st {};
    EXPECT_NE(stat(missing.c_str(), &st), 0) << "the missing device was created";
    EXPECT_EQ(test::readFile(readOnly), "");
}

TEST(SendText, AReaderThatGoesAwayEndsNothingButTheWriting) {
    test::TempDir dir;
    const std::string fifo = dir.file("lp0");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PrinterVariable printer(fifo.c_str());
    RecordingMessages messages;
    auto reader = std::make_unique<PipeReader>(fifo);
    int pauses = 0;
    // The reader leaves at the first pause: every later write fails, and the program goes on.
    SENDTEXT(lines(60), messages, [&](int) {
        ++pauses;
        reader.reset();
    });
    EXPECT_EQ(pauses, 2);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST(SendText, ASecondWriterIsKeptOutWhileThePortIsInUse) {
    test::TempDir dir;
    const std::string fifo = dir.file("lp0");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PipeReader reader(fifo);
    PrinterVariable printer(fifo.c_str());
    RecordingMessages outer, inner;
    // The inner SENDTEXT runs during the outer one's pause, while the port is held; it gets the
    // stop box, and the reader sees only the outer text and its trailer, with no "otro".
    SENDTEXT(lines(26), outer, [&](int) { SENDTEXT("otro", inner, [](int) {}); });
    EXPECT_TRUE(outer.boxes.empty());
    ASSERT_EQ(inner.boxes.size(), 1u);
    EXPECT_EQ(inner.boxes[0].text, "No pudo abrise el puerto de impresora");
    EXPECT_EQ(reader.drain(), lines(26) + kTrailer);
}

}  // namespace
}  // namespace zentrav
