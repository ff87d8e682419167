// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-process runs of zentrav-cli export (every format), stats and plot on position logs of
// 100,000 and 1,000,000 records: wall time, processor time (user and system) and peak resident
// memory of the process, medians of several runs. Memory that stays the same from 100,000 to
// 1,000,000 records shows streaming; processor time is what a busy shared machine distorts least.
//
//   track_bench [RUNS]            (default 5 runs of each)
//   track_bench --make FILE N     only writes a log of N records, to try the commands on
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_run.h"
#include "table/dbf.h"

namespace {

using zentrav::DbfFile;
using zentrav::FieldSpec;
using zentrav::OpenMode;

const std::vector<FieldSpec> kGpsFields = {
    {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
    {"SAT", 'N', 1, 0},   {"ALT", 'N', 5, 0},  {"VEL", 'N', 6, 2},
};

// A fix a second of a walk that wanders around Castellón, day after day (1,000,000 seconds are
// eleven and a half days); every position different.
void makeLog(const std::string& path, std::uint32_t records) {
    DbfFile::create(path, kGpsFields);
    const auto file = DbfFile::open(path, OpenMode::Exclusive);
    file->setDurable(false);
    std::string block;
    char record[64];
    for (std::uint32_t i = 0; i < records; ++i) {
        const int day = 18 + static_cast<int>(i / 86400), second = static_cast<int>(i % 86400);
        const double t = i * 1e-4;
        std::snprintf(record, sizeof record, " 202405%02d%02d:%02d:%02d%10.6f%10.6f%1d%5d%6.2f", day, second / 3600,
                      second / 60 % 60, second % 60, 39.98 + 0.05 * std::sin(t), -0.05 + 0.07 * std::cos(t * 1.3),
                      4 + static_cast<int>(i % 6), 10 + static_cast<int>(i % 90), 4.5 + (i % 20) * 0.1);
        block += record;
        if (block.size() >= (4u << 20) || i + 1 == records) {
            file->appendRecords(block);
            block.clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--make") {
        makeLog(argv[2], static_cast<std::uint32_t>(std::atol(argv[3])));
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string folder = (std::filesystem::temp_directory_path() / "zentrav-track-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const std::string cli = std::string(ZENTRAV_BINARY_DIR) + "/src/zentrav-cli";

    std::printf("%-16s %9s %10s %12s %10s %12s %9s %10s\n", "command", "records", "wall s", "wall s/M", "CPU s",
                "CPU s/M", "peak MB", "output MB");
    for (const std::uint32_t records : {100000u, 1000000u}) {
        const std::string log = folder + "/gps" + std::to_string(records) + ".dbf";
        makeLog(log, records);
        const struct {
            const char* name;
            std::vector<std::string> args;
            std::string output;
        } commands[] = {
            {"export gpx", {cli, "export", "-o", folder + "/t.gpx", log}, folder + "/t.gpx"},
            {"export csv", {cli, "export", "-o", folder + "/t.csv", log}, folder + "/t.csv"},
            {"export kml", {cli, "export", "-o", folder + "/t.kml", log}, folder + "/t.kml"},
            {"export geojson", {cli, "export", "-o", folder + "/t.geojson", log}, folder + "/t.geojson"},
            {"stats", {cli, "stats", log}, ""},
            {"plot svg", {cli, "plot", "-o", folder + "/t.svg", log}, folder + "/t.svg"},
        };
        for (const auto& c : commands) {
            std::vector<double> seconds, cpu;
            std::vector<long> peaks;
            for (int i = 0; i < runs; ++i) {
                const ProcessRun r = runProcessOnce(c.args);
                if (!r.ok) {
                    std::fprintf(stderr, "%s failed\n", c.name);
                    return 1;
                }
                seconds.push_back(r.seconds);
                cpu.push_back(r.cpuSeconds);
                peaks.push_back(r.peakKb);
            }
            struct stat st {};
            const double outMb = !c.output.empty() && stat(c.output.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;
            const double s = median(seconds), c2 = median(cpu), perMillion = 1e6 / records;
            std::printf("%-16s %9u %10.3f %12.3f %10.3f %12.3f %9.1f %10.1f\n", c.name, records, s, s * perMillion, c2,
                        c2 * perMillion, median(peaks) / 1024.0, outMb);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
