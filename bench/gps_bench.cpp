// Decoding throughput of the receiver's text path. Items are sentences.
//   BM_Receive...       one tick whose read holds one sentence: cut, checked, decoded, read closed
//   BM_TickSecond       one tick whose read holds a receiver's second: GGA, RMC, GSA and four GSV,
//                       every sentence checked and GGA and RMC decoded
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

// What a multi-constellation receiver sends in one second.
std::string second() {
    return nmeaSentence("GNGGA,123519.00,4807.03812,N,01131.00049,E,1,12,0.9,545.4,M,46.9,M,,") +
           nmeaSentence("GNRMC,123519.00,A,4807.03812,N,01131.00049,E,022.4,084.4,230394,003.1,W,A") +
           nmeaSentence("GNGSA,A,3,03,04,06,13,17,19,22,24,,,,,1.6,0.9,1.3") +
           nmeaSentence("GPGSV,4,1,13,03,03,111,30,04,15,270,41,06,01,010,22,13,06,292,35") +
           nmeaSentence("GPGSV,4,2,13,17,45,080,44,19,33,150,40,22,60,200,47,24,12,320,33") +
           nmeaSentence("GLGSV,4,3,13,65,20,045,30,66,55,110,42,72,14,300,28,81,40,250,39") +
           nmeaSentence("GLGSV,4,4,13,82,10,190,25");
}
constexpr int kSentencesPerSecond = 7;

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
        benchmark::DoNotOptimize(r.gps.nLat);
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
        benchmark::DoNotOptimize(r.gps.nLat);
    }
    state.SetItemsProcessed(state.iterations() * kSentencesPerSecond);
}

BENCHMARK(BM_ReceiveGga);
BENCHMARK(BM_ReceiveRmc);
BENCHMARK(BM_ReceiveGgaAndRmc);
BENCHMARK(BM_TickSecond);
BENCHMARK(BM_ArriveSecond);

}  // namespace
