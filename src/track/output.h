// SPDX-License-Identifier: GPL-3.0-or-later
// Where an export goes: bytes collected in a buffer and handed on in large pieces, to a text in
// memory, to a temporary file, or to a file that appears whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "table/fileio.h"

namespace zentrav {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    void put(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() >= kFlushBytes) flush();
    }
    void put(char c) {
        buffer_ += c;
        if (buffer_.size() >= kFlushBytes) flush();
    }
    void flush() {
        if (buffer_.empty()) return;
        drain(buffer_);
        buffer_.clear();
    }

protected:
    virtual void drain(std::string_view bytes) = 0;
    std::string& buffered() { return buffer_; }

private:
    static constexpr std::size_t kFlushBytes = 1 << 16;
    std::string buffer_;
};

class StringSink : public ByteSink {
public:
    const std::string& text() {
        flush();
        return text_;
    }

protected:
    void drain(std::string_view bytes) override { text_.append(bytes); }

private:
    std::string text_;
};

// Bytes set aside while an export writes what must come before them (a KML track's coordinates
// after its times, a GeoJSON track's times after its coordinates): in memory up to the buffer's
// size, beyond it in a nameless temporary file, so that memory stays flat. Copied to another sink
// and emptied by moveTo(). RuntimeError when the temporary file cannot be made, written or read.
class SpillFile : public ByteSink {
public:
    SpillFile() = default;
    ~SpillFile() override;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void moveTo(ByteSink& out);

protected:
    void drain(std::string_view bytes) override;

private:
    int fd_ = -1;
};

// A file written under a temporary name beside its final one and renamed over it by commit(),
// on the device with its folder (fileio.h's NewFile), so that a reader never meets half an export,
// a failed one leaves any earlier file as it was, and two exports to one name leave one of them
// whole. "-" is standard output, written as it comes. RuntimeError (naming the file and the
// reason) when it cannot be created or written.
class OutputFile : public ByteSink {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile() override;  // without commit(): the partial file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void commit();

protected:
    void drain(std::string_view bytes) override;

private:
    std::string path_;
    std::unique_ptr<NewFile> file_;  // null for standard output
};

}  // namespace zentrav
