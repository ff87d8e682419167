// SPDX-License-Identifier: GPL-3.0-or-later
// Eight bytes at a time: the receiver's text is cut and checked a word at a time rather than a
// byte at a time, the hottest loops of a read.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zentrav {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// Eight bytes from p, the byte at p in the lowest eight bits whatever the machine's byte order.
inline std::uint64_t loadWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// The top bit of every byte of w that is 0, and of no other (no borrow runs from byte to byte).
inline std::uint64_t zeroBytes(std::uint64_t w) {
    constexpr std::uint64_t kLow7 = 0x7F * kEveryByte;
    return ~(((w & kLow7) + kLow7) | w | kLow7);
}

// The top bit of every byte of w that equals c.
inline std::uint64_t bytesEqual(std::uint64_t w, char c) { return zeroBytes(w ^ (kEveryByte * static_cast<unsigned char>(c))); }

// Index (from 0, in memory order) of the byte whose top bit is the lowest set bit of a mask made
// by the functions above; the mask must not be 0.
inline int firstByte(std::uint64_t mask) { return std::countr_zero(mask) / 8; }

// The exclusive or of n bytes from p.
inline unsigned char xorBytes(const char* p, std::size_t n) {
    std::uint64_t acc = 0;
    for (; n >= sizeof acc; n -= sizeof acc, p += sizeof acc) acc ^= loadWord(p);
    acc ^= acc >> 32;
    acc ^= acc >> 16;
    acc ^= acc >> 8;
    auto sum = static_cast<unsigned char>(acc);
    for (; n > 0; --n) sum ^= static_cast<unsigned char>(*p++);
    return sum;
}

}  // namespace zentrav
