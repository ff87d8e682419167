// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding throughput of the receiver's text path. Items are sentences.
//   BM_Receive...       one tick whose read holds one sentence: cut, checked, decoded, read closed
//   BM_TickSecond       one tick whose read holds a receiver's second: GGA, RMC, VTG, GST, four GSA
//                       and sixteen GSV, every sentence checked and decoded, and the sky put
//                       together once (as the screen or nmea reads it once a tick)
//   BM_ArriveSecond     the same second as the bytes arrive between ticks, in slices of 16 bytes
//                       (a sentence cut across reads), without the tick
#include <benchmark/benchmark.h>

#include <string>

#include "gps/nmea.h"
#include "gps/tgps.h"

namespace {

using namespace zentrav;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// What a multi-constellation receiver (GPS, GLONASS, Galileo, BeiDou; NMEA 4.10) sends in one
// second: GGA, RMC, VTG, GST, four GSA and sixteen GSV (a second of
// tests/gps/fixtures/sky-nmea410.nmea, without its GLL).
std::string second() {
    const char* bodies[] = {
        "GNRMC,093013.00,A,3928.18556,N,00022.64325,W,2.000,12.40,020625,,,A,V",
        "GNVTG,12.40,T,,M,2.000,N,3.704,K,A",
        "GNGGA,093013.00,3928.18556,N,00022.64325,W,1,23,0.62,22.2,M,49.6,M,,",
        "GNGSA,A,3,02,10,12,15,18,24,25,29,,,,,1.21,0.62,1.04,1",
        "GNGSA,A,3,66,67,75,81,82,,,,,,,,1.21,0.62,1.04,2",
        "GNGSA,A,3,03,07,24,26,33,,,,,,,,1.21,0.62,1.04,3",
        "GNGSA,A,3,08,11,19,25,29,,,,,,,,1.21,0.62,1.04,4",
        "GPGSV,3,1,12,02,67,312,45,05,12,041,27,10,55,190,48,12,33,082,40,1",
        "GPGSV,3,2,12,15,21,260,33,18,48,115,46,23,09,331,23,24,38,058,44,1",
        "GPGSV,3,3,12,25,74,221,47,29,27,290,35,36,39,161,39,49,41,139,36,1",
        "GPGSV,2,1,06,02,67,312,41,10,55,190,47,18,48,115,43,24,38,058,39,6",
        "GPGSV,2,2,06,25,74,221,41,29,27,290,34,6",
        "GLGSV,3,1,10,65,18,030,32,66,61,074,43,67,40,203,43,72,11,329,26,1",
        "GLGSV,3,2,10,74,07,245,,75,52,297,44,76,25,354,34,81,30,120,40,1",
        "GLGSV,3,3,10,82,80,170,47,88,15,280,27,1",
        "GAGSV,3,1,09,02,22,100,37,03,45,155,41,07,63,260,47,08,15,320,30,7",
        "GAGSV,3,2,09,13,06,020,,24,58,045,41,26,30,200,37,30,08,290,27,7",
        "GAGSV,3,3,09,33,36,088,39,7",
        "GAGSV,2,1,05,03,45,155,41,07,63,260,42,24,58,045,46,26,30,200,35,2",
        "GAGSV,2,2,05,33,36,088,35,2",
        "GBGSV,3,1,11,06,31,110,38,08,44,150,39,11,70,300,48,12,19,230,33,1",
        "GBGSV,3,2,11,14,12,060,27,19,50,035,44,20,26,085,35,22,04,175,,1",
        "GBGSV,3,3,11,25,39,270,41,29,61,330,43,30,09,010,25,1",
        "GNGST,093013.00,9.6,1.8,1.2,64.5,1.4,1.1,2.3",
    };
    std::string s;
    for (const char* body : bodies) s += nmeaSentence(body);
    return s;
}
constexpr int kSentencesPerSecond = 24;

struct Receiver {
    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps{GpsPlatform{timers, waiter, messages, cursors}};
};

void receive(benchmark::State& state, const std::string& a, const std::string& b) {
    Receiver r;
    bool odd = false;
    for (auto _ : state) {
        r.gps.receive(odd ? b : a);
        odd = !odd;
        benchmark::DoNotOptimize(r.gps.nLat);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReceiveGga(benchmark::State& state) { receive(state, kGga, kGga); }
void BM_ReceiveRmc(benchmark::State& state) { receive(state, kRmc, kRmc); }
void BM_ReceiveGgaAndRmc(benchmark::State& state) { receive(state, kGga, kRmc); }

void BM_TickSecond(benchmark::State& state) {
    Receiver r;
    const std::string read = second();
    for (auto _ : state) {
        r.gps.receive(read);
        benchmark::DoNotOptimize(r.gps.sky().satellites.data());
    }
    state.SetItemsProcessed(state.iterations() * kSentencesPerSecond);
}

void BM_ArriveSecond(benchmark::State& state) {
    Receiver r;
    const std::string read = second();
    constexpr std::size_t kSlice = 16;
    for (auto _ : state) {
        for (std::size_t at = 0; at < read.size(); at += kSlice)
            r.gps.arrive(std::string_view(read).substr(at, kSlice));
        benchmark::DoNotOptimize(r.gps.sky().satellites.data());
    }
    state.SetItemsProcessed(state.iterations() * kSentencesPerSecond);
}

BENCHMARK(BM_ReceiveGga);
BENCHMARK(BM_ReceiveRmc);
BENCHMARK(BM_ReceiveGgaAndRmc);
BENCHMARK(BM_TickSecond);
BENCHMARK(BM_ArriveSecond);

}  // namespace
