// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-process runs of zentrav-cli map: the whole earth with its coastlines and borders, five paths
// and the rings, as SVG and as PNG (through the Qt painter module), with and without the fields, at
// the default 800 pixels. Wall time, processor time and peak resident memory of the process,
// medians of the runs, the kinds interleaved so that a busy shared machine weighs on all alike.
//
//   map_bench [RUNS]            (default 15 runs of each)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_run.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::string folder = (std::filesystem::temp_directory_path() / "zentrav-map-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const std::string cli = std::string(ZENTRAV_BINARY_DIR) + "/src/zentrav-cli";
    const std::vector<std::string> places = {"JM19", "IN80", "FN31", "PM95", "QF56", "-33.9 18.4"};
    struct Kind {
        const char* name;
        std::vector<std::string> args;
        std::string output;
        std::vector<double> seconds, cpu;
        std::vector<long> peaks;
    };
    std::vector<Kind> kinds;
    for (const char* ext : {"svg", "png"})
        for (const bool grid : {false, true}) {
            Kind k;
            k.output = folder + "/map" + (grid ? "-grid." : ".") + ext;
            k.args = {cli, "map"};
            k.args.insert(k.args.end(), places.begin(), places.end());
            if (grid) k.args.push_back("--grid");
            k.args.insert(k.args.end(), {"-o", k.output});
            k.name = grid ? (ext[0] == 's' ? "map svg --grid" : "map png --grid") : (ext[0] == 's' ? "map svg" : "map png");
            kinds.push_back(k);
        }
    for (int i = 0; i < runs; ++i)
        for (Kind& k : kinds) {
            const ProcessRun r = runProcessOnce(k.args);
            if (!r.ok) {
                std::fprintf(stderr, "%s failed\n", k.name);
                std::filesystem::remove_all(folder);
                return 1;
            }
            k.seconds.push_back(r.seconds);
            k.cpu.push_back(r.cpuSeconds);
            k.peaks.push_back(r.peakKb);
        }
    std::printf("%-16s %10s %10s %9s %10s   (medians of %d runs, 800 x 800 pixels)\n", "command", "wall ms", "CPU ms",
                "peak MB", "output kB", runs);
    for (const Kind& k : kinds) {
        struct stat st {};
        const double outKb = stat(k.output.c_str(), &st) == 0 ? st.st_size / 1e3 : 0;
        std::printf("%-16s %10.1f %10.1f %9.1f %10.1f\n", k.name, median(k.seconds) * 1e3, median(k.cpu) * 1e3,
                    median(k.peaks) / 1024.0, outKb);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
