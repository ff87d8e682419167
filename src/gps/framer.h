// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the receiver's bytes into sentences. The stream is cut into pieces at "$": a piece runs
// from just after a "$" (or from the start of the stream) to its line end (included), the next "$"
// or a NUL. A piece is handed on as soon as it is complete, with the result of its checksum; the
// unfinished last one waits, in a buffer of a fixed size, for the bytes of the next read.
//
//   "$GPGGA,...*47\r\n$GNRMC,...*6A\r\n$GPGSV,3,1,1"   GGA and RMC handed on, "GPGSV,3,1,1" kept
//
// No sentence is longer than kSentenceBytes: a piece that grows beyond it is dropped whole, with
// the bytes up to the next "$" (a line of garbage, or bytes at a wrong speed, never grows memory).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytewords.h"
#include "gps/nmea.h"

namespace zentrav {

// The longest piece kept across reads. NMEA 0183 sentences are at most 82 characters; receivers'
// own sentences run longer, and one read of a port used to be 1024 bytes.
constexpr std::size_t kSentenceBytes = 1024;

// One complete piece: the text after its "$" up to and including its line end.
struct NmeaPiece {
    std::string_view text;
    bool checksumOk;
};

class NmeaFramer {
public:
    // Cuts the bytes; `onPiece(const NmeaPiece&)` runs for every piece they complete, oldest first.
    // The view is valid during the call only.
    template <class OnPiece>
    void push(std::string_view bytes, OnPiece&& onPiece);

    // A new line, or the same line at another speed: what was half received is of no use.
    void reset();

    // The unfinished piece, and whether a "$" began it (false at the start of the stream).
    std::string_view tail() const { return {tail_.data(), tailSize_}; }
    bool midPiece() const { return inPiece_; }
    bool tailAfterDollar() const { return pieceAfterDollar_; }
    // Bytes thrown away since the start: over-long pieces and what followed them up to a "$".
    std::uint64_t droppedBytes() const { return dropped_; }

private:
    template <class OnPiece>
    void complete(std::string_view piece, OnPiece& onPiece);

    bool inPiece_ = true;
    bool pieceAfterDollar_ = false;
    std::size_t tailSize_ = 0;
    std::uint64_t dropped_ = 0;
    std::array<char, kSentenceBytes> tail_{};
};

// Where the piece at the start of the bytes stops: the first "$", line end or NUL, looked for
// eight bytes at a time; the size of the bytes when there is none.
inline std::size_t pieceEnd(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* c = begin;
    for (; end - c >= 8; c += 8) {
        const std::uint64_t word = loadWord(c);
        const std::uint64_t stops = bytesEqual(word, '$') | bytesEqual(word, '\n') | zeroBytes(word);
        if (stops) return static_cast<std::size_t>(c - begin) + firstByte(stops);
    }
    while (c != end && *c != '$' && *c != '\n' && *c != '\0') ++c;
    return static_cast<std::size_t>(c - begin);
}

template <class OnPiece>
void NmeaFramer::complete(std::string_view piece, OnPiece& onPiece) {
    const std::size_t size = tailSize_ + piece.size();
    if (size == 0) return;  // "$" at the start of the stream, or "$$": nothing between
    if (size > kSentenceBytes) {
        dropped_ += size;
        tailSize_ = 0;
        return;
    }
    if (tailSize_ == 0) {
        onPiece(NmeaPiece{piece, CHKSUM(piece)});
        return;
    }
    piece.copy(tail_.data() + tailSize_, piece.size());
    const std::string_view whole(tail_.data(), size);
    tailSize_ = 0;
    onPiece(NmeaPiece{whole, CHKSUM(whole)});
}

template <class OnPiece>
void NmeaFramer::push(std::string_view bytes, OnPiece&& onPiece) {
    while (!bytes.empty()) {
        if (!inPiece_) {
            const std::size_t dollar = bytes.find('$');
            if (dollar == std::string_view::npos) {
                dropped_ += bytes.size();
                return;
            }
            dropped_ += dollar;
            bytes.remove_prefix(dollar + 1);
            inPiece_ = true;
            pieceAfterDollar_ = true;
            continue;
        }
        const std::size_t end = pieceEnd(bytes);
        if (end == bytes.size()) {
            if (tailSize_ + bytes.size() > kSentenceBytes) {
                // Longer than any sentence: dropped, and so is the rest of it up to the next "$".
                dropped_ += tailSize_ + bytes.size();
                tailSize_ = 0;
                inPiece_ = false;
            } else {
                bytes.copy(tail_.data() + tailSize_, bytes.size());
                tailSize_ += bytes.size();
            }
            return;
        }
        const char stop = bytes[end];
        complete(bytes.substr(0, stop == '\n' ? end + 1 : end), onPiece);
        bytes.remove_prefix(end + 1);
        inPiece_ = stop == '$';
        pieceAfterDollar_ = inPiece_;
    }
}

// The text of one read as far as its first three "$"-pieces reach (aNMEA): up to the "$" that ends
// the third piece (a leading "$" begins the first), or a NUL, which ends the text. It begins with
// the piece left unfinished by the read before, as the receiver sent it.
class ReadText {
public:
    static constexpr int kPieces = 3;
    void add(std::string_view bytes);
    // The read is over: the next begins with the unfinished piece of the framer.
    void restart(const NmeaFramer& framer);
    void clear();
    const std::string& text() const { return text_; }

private:
    // Enough for three pieces: three "$" after a leading one, or a NUL; a read without either is
    // kept up to a few sentences' worth.
    static constexpr std::size_t kBytes = 4 * kSentenceBytes;
    std::string text_;
    bool full_ = false;
    int dollars_ = 0;
};

}  // namespace zentrav
