// Where an export goes: bytes collected in a buffer and handed on in large pieces, to a text in
// memory, to a temporary file, or to a file that appears whole or not at all.
#pragma once

#include <string>
#include <string_view>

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

// A file written beside its final name and renamed over it by commit(), so that a reader never
// meets half an export and a failed one leaves any earlier file as it was. "-" is standard output,
// written as it comes. RuntimeError (naming the file) when it cannot be created or written.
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
    [[noreturn]] void fail(const char* what);
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace zentrav
