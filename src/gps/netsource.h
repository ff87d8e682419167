// The receiver's network sources: raw NMEA over TCP, and gpsd, asked to relay the NMEA sentences
// of its receivers (gpsd's protocol is JSON lines over TCP; its answers are dropped, its sentences
// passed on). Connections never make the caller wait, except the first, which waits up to
// kConnectWaitMs so that a wrong address or a daemon that is not running is reported at once.
#pragma once

#include <memory>

#include "gps/source.h"

namespace zentrav {

constexpr int kConnectWaitMs = 1000;

// The command that asks gpsd for the sentences of every receiver it serves.
constexpr const char* kGpsdWatchNmea = "?WATCH={\"enable\":true,\"nmea\":true};\n";

// Connects to a Gpsd or Tcp source; nothing when it cannot be reached, with the reason.
std::unique_ptr<GpsSource> openNetSource(const SourceName& name, SourceFailure& failure);

// Passes gpsd's output on without its JSON lines (those that begin with "{"), a piece at a time:
// it remembers where the previous piece left off.
class GpsdFilter {
public:
    void pass(std::string_view bytes, std::string& into);

private:
    bool lineStart_ = true;
    bool json_ = false;
};

}  // namespace zentrav
