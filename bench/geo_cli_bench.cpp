// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-process time of one zentrav-cli conversion beside the same work through GeographicLib's own
// command-line tools, in one run: the calls are interleaved so that every program meets the same
// machine, and the medians are printed.
//
//   convert TEXT               GeoConvert once (one form), and the four calls that give the same
//                              forms (geographic, degrees-minutes-seconds, UTM, MGRS)
//   path --ellipsoid FROM TO   GeodSolve -i once
//
//   geo_cli_bench [RUNS]       (default 50)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The program's path on PATH, or empty.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, colon - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = colon + 1;
    }
    return "";
}

struct Measured {
    const char* label;
    std::function<bool()> run;  // one call (or the calls of one conversion); false when it failed
    std::vector<double> ms;
};

bool ran(const zentrav::test::ProcessResult& r) { return r.exited && r.status == 0; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    using zentrav::test::run;
    const std::string cli = zentrav::test::builtProgram("zentrav-cli");
    const std::string geoConvert = onPath("GeoConvert");
    const std::string geodSolve = onPath("GeodSolve");
    const std::string mgrs = "38SMB4488";
    const std::string from = "40:38:23N 073:46:44W", to = "01:21:33N 103:59:22E";

    std::vector<Measured> measured;
    measured.push_back({"zentrav-cli convert (every form)", [&] { return ran(run(cli, {"convert", mgrs})); }, {}});
    if (!geoConvert.empty()) {
        measured.push_back({"GeoConvert (one form)", [&] { return ran(run(geoConvert, {}, {}, mgrs + "\n")); }, {}});
        measured.push_back({"GeoConvert x4 (the same forms)",
                            [&] {
                                bool ok = true;
                                const std::vector<std::vector<std::string>> forms = {
                                    {"-p", "5"}, {"-d", "-p", "2"}, {"-u", "-p", "0"}, {"-m", "-p", "0"}};
                                for (const std::vector<std::string>& form : forms)
                                    ok = ran(run(geoConvert, form, {}, mgrs + "\n")) && ok;
                                return ok;
                            },
                            {}});
    }
    measured.push_back(
        {"zentrav-cli path --ellipsoid", [&] { return ran(run(cli, {"path", "--ellipsoid", from, to})); }, {}});
    if (!geodSolve.empty())
        measured.push_back(
            {"GeodSolve -i", [&] { return ran(run(geodSolve, {"-i"}, {}, from + " " + to + "\n")); }, {}});
    if (geoConvert.empty() || geodSolve.empty())
        std::fprintf(stderr, "GeoConvert or GeodSolve not found (geographiclib-tools): compared with nothing\n");

    for (int i = 0; i < runs; ++i)
        for (Measured& m : measured) {
            const long long start = nowNs();
            if (!m.run()) {
                std::fprintf(stderr, "%s failed\n", m.label);
                return 1;
            }
            m.ms.push_back(static_cast<double>(nowNs() - start) / 1e6);
        }
    for (const Measured& m : measured)
        std::printf("%-34s %7.2f ms (median of %zu runs, min %.2f)\n", m.label, median(m.ms), m.ms.size(),
                    *std::min_element(m.ms.begin(), m.ms.end()));
    return 0;
}
