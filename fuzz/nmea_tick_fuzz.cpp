// The receiver's text path from the port's bytes on: the input is what the port delivers, taken in
// reads of at most 1024 bytes, one per tick; every read is cut into pieces, checked and decoded.
// The token rule, the checksum and the hexadecimal value also see the raw input.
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
    FeedPortWaiter feed;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps(GpsPlatform{timers, feed, messages, cursors});
    feed.push(std::string(bytes));
    while (!feed.empty()) gps.LeeNMEA();
    // Each piece once more on its own, through both decoders, whatever its name.
    for (const auto& piece : gps.aNMEA) {
        if (!piece) continue;
        gps.GPGGA(*piece);
        gps.GPRMC(*piece);
        CHKSUM(*piece);
    }

    STRTOKEN(bytes, static_cast<int>(size % 16), bytes.substr(0, 1));
    HEXTODEC(bytes.substr(0, 64));
    return 0;
}
