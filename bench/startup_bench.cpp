// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the program: from the moment the process is started to the first paint of the menu,
// and the resident memory then. Runs the real program and a bare Qt dialog in turn, repeatedly,
// under a private Xvfb (xcb) and on the offscreen platform, with the probe library preloaded
// (startup_probe.cpp), and prints the medians and the median ratio of the pairs.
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

struct Run {
    double ms = 0;
    long kb = 0;
    bool ok = false;
};

Run once(const std::string& program, const std::map<std::string, std::string>& env, const std::string& probe) {
    std::remove(probe.c_str());
    const long long start = nowNs();
    const auto r = zentrav::test::run(program, {}, env, {}, 20000);
    long long shown = 0;
    Run run;
    std::ifstream read(probe);
    if (!r.exited || !(read >> shown >> run.kb)) {
        std::fprintf(stderr, "%s did not reach its dialog: %s\n", program.c_str(), r.err.c_str());
        return run;
    }
    run.ms = static_cast<double>(shown - start) / 1e6;
    run.ok = true;
    return run;
}

void report(const char* label, const std::vector<Run>& runs) {
    std::vector<double> ms;
    std::vector<long> kb;
    for (const Run& r : runs)
        if (r.ok) {
            ms.push_back(r.ms);
            kb.push_back(r.kb);
        }
    std::printf("%-26s menu shown after %.1f ms (median of %zu runs, min %.1f, max %.1f); resident %.1f MB\n", label,
                median(ms), ms.size(), ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), static_cast<double>(median(kb)) / 1024);
}

// The program and the bare dialog in turn, so that a busy moment of the machine falls on both; the
// median of the ratios of each pair is the figure that a shared machine leaves standing.
void measure(const char* platform, const std::string& program, const std::string& reference,
             std::map<std::string, std::string> env, int runs) {
    zentrav::test::TempDir dir;
    env["ZENTRAV_DIR"] = dir.path();
    env["XDG_RUNTIME_DIR"] = dir.path();
    env["ZENTRAV_STARTUP_PROBE"] = dir.file("probe");
    env["LD_PRELOAD"] = ZENTRAV_PROBE_LIBRARY;
    std::vector<Run> ours, bare;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(once(program, env, dir.file("probe")));
        bare.push_back(once(reference, env, dir.file("probe")));
        if (ours.back().ok && bare.back().ok) ratios.push_back(ours.back().ms / bare.back().ms);
    }
    report((std::string("zentrav, ") + platform).c_str(), ours);
    report((std::string("bare Qt dialog, ") + platform).c_str(), bare);
    std::printf("%-26s %.2f (median of %zu pairs)\n", "ratio", median(ratios), ratios.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    const std::string zentrav = zentrav::test::builtProgram("zentrav");
    const std::string reference = std::string(ZENTRAV_BINARY_DIR) + "/bench/reference_dialog";
    zentrav::test::Xvfb x;
    if (x.ok()) {
        measure("xcb", zentrav, reference, {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}}, runs);
    } else {
        std::fprintf(stderr, "Xvfb did not start: no xcb figures\n");
    }
    measure("offscreen", zentrav, reference, {{"QT_QPA_PLATFORM", "offscreen"}}, runs);
    return 0;
}
