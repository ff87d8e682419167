// Start-up of the program: from the moment the process is started to the first paint of the menu,
// and the resident memory then. Runs the real program repeatedly under a private Xvfb (xcb) and on
// the offscreen platform, with the probe library preloaded (startup_probe.cpp), and prints the
// medians.
//
//   startup_bench [RUNS]        (default 30)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

void measure(const char* label, const std::string& program, std::map<std::string, std::string> env, int runs) {
    zentrav::test::TempDir dir;
    env["ZENTRAV_DIR"] = dir.path();
    env["XDG_RUNTIME_DIR"] = dir.path();
    env["ZENTRAV_STARTUP_PROBE"] = dir.file("probe");
    env["LD_PRELOAD"] = ZENTRAV_PROBE_LIBRARY;
    std::vector<double> ms;
    std::vector<long> kb;
    for (int i = 0; i < runs; ++i) {
        std::remove(dir.file("probe").c_str());
        const long long start = nowNs();
        const auto r = zentrav::test::run(program, {}, env, {}, 20000);
        long long shown = 0;
        long rss = 0;
        std::ifstream probe(dir.file("probe"));
        if (!r.exited || !(probe >> shown >> rss)) {
            std::fprintf(stderr, "%s: run %d did not reach the menu: %s\n", label, i, r.err.c_str());
            continue;
        }
        ms.push_back(static_cast<double>(shown - start) / 1e6);
        kb.push_back(rss);
    }
    std::printf("%-22s menu shown after %.1f ms (median of %zu runs, min %.1f, max %.1f); resident %.1f MB\n", label,
                median(ms), ms.size(), ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), static_cast<double>(median(kb)) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    const std::string zentrav = zentrav::test::builtProgram("zentrav");
    const std::string reference = std::string(ZENTRAV_BINARY_DIR) + "/bench/reference_dialog";
    zentrav::test::Xvfb x;
    if (x.ok()) {
        const std::map<std::string, std::string> xcb = {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}};
        measure("zentrav, xcb", zentrav, xcb, runs);
        measure("bare Qt dialog, xcb", reference, xcb, runs);
    } else {
        std::fprintf(stderr, "Xvfb did not start: no xcb figures\n");
    }
    const std::map<std::string, std::string> offscreen = {{"QT_QPA_PLATFORM", "offscreen"}};
    measure("zentrav, offscreen", zentrav, offscreen, runs);
    measure("bare Qt dialog, offscreen", reference, offscreen, runs);
    return 0;
}
