// Decoding throughput of the receiver's text path: one read holding one sentence, cut into pieces,
// checked and decoded (receive), and the whole tick around it (LeeNMEA with a read that hands the
// bytes over at once). Items are sentences.
#include <benchmark/benchmark.h>

#include <string>

#include "gps/tgps.h"

namespace {

using namespace zentrav;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

struct Receiver {
    ManualTimers timers;
    FeedPortWaiter feed;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps{GpsPlatform{timers, feed, messages, cursors}};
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

void BM_TickGgaAndRmc(benchmark::State& state) {
    Receiver r;
    bool odd = false;
    for (auto _ : state) {
        r.feed.push(odd ? kRmc : kGga);
        r.gps.LeeNMEA();
        odd = !odd;
        benchmark::DoNotOptimize(r.gps.nLat);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ReceiveGga);
BENCHMARK(BM_ReceiveRmc);
BENCHMARK(BM_ReceiveGgaAndRmc);
BENCHMARK(BM_TickGgaAndRmc);

}  // namespace
