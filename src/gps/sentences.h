// SPDX-License-Identifier: GPL-3.0-or-later
// The sentences the receiver understands: one table, one entry per sentence type, each with its
// name after the talker, the fewest fields it needs and its decoder. A sentence is known by its
// type whatever its talker ("GPGGA", "GNGGA", "BDGGA"...: two capital letters, then the type).
// One more sentence is one more entry.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "gps/fix.h"

namespace zentrav {

// The fields of one sentence under the receiver's token rule (gps/nmea.h), cut at ",": token 1 is
// the sentence's address ("GPGGA"), token 2 its first field, and so on; a token beyond the last is
// empty. The checksum and the line end fall into the last token.
class SentenceFields {
public:
    static constexpr std::size_t kMost = 40;  // more than any sentence of the table has
    explicit SentenceFields(std::string_view piece);
    // Token n, counted from 1; the empty text beyond the last.
    std::string_view operator[](std::size_t n) const {
        return n >= 1 && n <= count_ ? std::string_view(tokens_[n - 1].data, tokens_[n - 1].size) : std::string_view();
    }
    // How many tokens the sentence has (at most kMost), its address included.
    std::size_t count() const { return count_; }
    // The last token without its checksum and line end ("W*6A\r\n" gives "W").
    std::string_view lastWithoutChecksum() const;

private:
    // Left unset beyond count_: a sentence is cut once per decoding, and setting forty views that
    // are never read cost more than the cutting.
    struct Token {
        const char* data;
        std::size_t size;
    };
    Token tokens_[kMost];
    std::size_t count_ = 0;
};

struct SentenceType {
    std::string_view name;   // after the talker: "GGA"
    std::size_t fewestFields;  // tokens, the address included; a shorter sentence is not decoded
    void (*decode)(const SentenceFields& fields, GpsFix& fix);
};

std::span<const SentenceType> sentenceTypes();

// The entry of the sentence's type (a talker of two capital letters, then the type's three
// characters), or nothing.
const SentenceType* sentenceTypeOf(std::string_view piece);

// The entry of a type by its name ("GGA"), or nothing.
const SentenceType* sentenceType(std::string_view name);

// Decodes a piece whose checksum passed into `fix`; the entry that decoded it, or nothing (a type
// the table does not have, or too few fields).
const SentenceType* decodeSentence(std::string_view piece, GpsFix& fix);
// The same with the decoder of a given type, whatever the piece's own; false with too few fields.
bool decodeAs(const SentenceType& type, std::string_view piece, GpsFix& fix);

// True for a piece that looks like a sentence: an address of at least three capital letters or
// digits ("GPGSV", "PUBX") ended by a field separator or the checksum's "*". Bytes at a wrong
// speed rarely look like this, and then almost never pass the checksum as well.
bool looksLikeSentence(std::string_view piece);

}  // namespace zentrav
