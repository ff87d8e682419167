// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's text path from the port's bytes on. The input is what the port delivers, cut
// into reads at points the input itself chooses (its first byte seeds the cut lengths), so that
// sentences and unfinished tails fall across reads: every read goes through the tick (pieces,
// checksum, the decoders, the tail kept for the next read), some arrive between ticks first; the
// sky they leave is put together and checked for order. The token rule, the checksum and the
// hexadecimal value also see the raw input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gps/nmea.h"
#include "gps/tgps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrav;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors});
    unsigned seed = size ? data[0] : 0;
    for (std::size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = 1 + (seed >> 16) % 200;
        const std::string_view read = bytes.substr(at, length);
        if ((seed >> 8) & 1) gps.arrive(read);
        else gps.receive(read);
        at += read.size();
        if ((seed >> 9) & 1) gps.receive({});
    }
    // Each piece once more on its own, through both decoders, whatever its name.
    for (const auto& piece : gps.aNMEA) {
        if (!piece) continue;
        gps.GPGGA(*piece);
        gps.GPRMC(*piece);
        CHKSUM(*piece);
    }

    // The sky put together from whatever came: one entry per satellite, in order.
    const Sky& sky = gps.sky();
    for (std::size_t k = 1; k < sky.satellites.size(); ++k) {
        const Satellite& a = sky.satellites[k - 1];
        const Satellite& b = sky.satellites[k];
        if (!(a.gnss < b.gnss || (a.gnss == b.gnss && a.svid < b.svid))) __builtin_trap();
    }
    skyWords(gps);

    STRTOKEN(bytes, static_cast<int>(size % 16), bytes.substr(0, 1));
    HEXTODEC(bytes.substr(0, 64));
    return 0;
}
