// SPDX-License-Identifier: GPL-3.0-or-later
// Table layer costs.
//
// The position log's append through LOGDBF (the whole record in one write, then the end-of-file
// mark and the count, each waited for on the device) at 100 and at 1,000,000 records, beside the
// log's earlier append (a blank record counted first, then its fields written one by one) and
// SQLite inserting the same row into a table of as many rows with synchronous=FULL, once with its
// rollback journal and once in WAL mode: at the end the run prints the log's median time over
// each of the others'. Also the append without waiting for the device (the program's own cost), the
// open of a 1,000,000-record table with a compound index (its tags checked against the table),
// TOPFIL (a seek) and SKIPFIL by 1 on it.
//
// Everything is written in a folder under the temporary directory that a parent process makes and
// removes with all in it when the benchmarks end, however they end (a crash or a kill of the
// benchmark process included); Ctrl-C and a termination of the parent remove it too. Only a
// SIGKILL of the parent itself leaves the folder (the benchmarks then stop at once).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "gps/gpslog.h"
#include "gps/nmea.h"
#include "gps/tgps.h"
#include "table/scope.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

constexpr std::uint32_t kBig = 1000000;
constexpr int kDurableAppends = 300;  // a fixed number, so that each table stays at its size
constexpr int kRepetitions = 5;

std::string g_folder;  // given by the parent process, ends in "/"

std::string folderFor(const std::string& name) {
    const std::string folder = g_folder + name + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

void removeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (ec) std::fprintf(stderr, "table_bench: %s not removed: %s\n", folder.c_str(), ec.message().c_str());
}

const std::string kGga = nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const std::string kRmc = nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");

// A receiver with a fix and a date, logging into its folder.
struct Receiver {
    explicit Receiver(const std::string& folder) : gps(GpsPlatform{timers, feed, messages, cursors, folder}) {
        for (const std::string& s : {kRmc, kGga}) {
            feed.push(s);
            gps.LeeNMEA();
        }
    }
    ManualTimers timers;
    FeedPortWaiter feed;
    RecordingMessages messages;
    NoCursors cursors;
    TGps gps;
};

// "gps.dbf" of `records` records in the folder, opened under "GPS" by a first LOGDBF.
void makeLog(Receiver& r, const std::string& folder, std::uint32_t records) {
    LOGDBF(r.gps, folder);
    DbfFile& file = table("GPS").file();
    const std::string record = " 1994032312:35:19 48.117300 11.516667 8  545 41.44";
    std::string block;
    for (std::uint32_t n = 1; n < records; ++n) {
        block += record;
        if (block.size() > (4u << 20) || n + 1 == records) {
            file.appendRecords(block);
            block.clear();
        }
    }
}

void BM_LogAppend(benchmark::State& state) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const bool durable = state.range(1) != 0;
    const std::string folder = folderFor("log" + std::to_string(records));
    {
        Receiver r(folder);
        makeLog(r, folder, records);
        table("GPS").setDurable(durable);
        for (auto _ : state) LOGDBF(r.gps, folder);
        state.counters["records"] = static_cast<double>(table("GPS").recordCount());
        closeArea("GPS");
    }
    removeFolder(folder);
}
BENCHMARK(BM_LogAppend)->Args({100, 1})->Args({kBig, 1})->Iterations(kDurableAppends)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogAppend)->Args({100, 0})->Args({kBig, 0})->Iterations(20000)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The append as the log made it before: a blank record, its end mark and the count written and
// waited for first, then the seven fields written one by one into the counted record (the
// fields' bytes as the log writes them).
void BM_EarlierAppend(benchmark::State& state) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const std::string folder = folderFor("earlier" + std::to_string(records));
    {
        Receiver r(folder);
        makeLog(r, folder, records);
        closeArea("GPS");
        std::unique_ptr<DbfFile> file = DbfFile::open(folder + "gps.dbf", OpenMode::Exclusive);
        const std::vector<std::pair<const char*, Value>> fields = {
            {"FECHA", Date::fromYmd(1994, 3, 23)}, {"HORA", "12:35:19"}, {"LON", Number::computed(11.516667)},
            {"LAT", Number::computed(48.1173)},    {"SAT", 8},           {"ALT", 545},
            {"VEL", Number::computed(41.44)}};
        std::vector<std::pair<int, std::string>> encoded;
        for (const auto& [name, value] : fields) {
            const int i = file->fieldIndex(name);
            encoded.emplace_back(i, file->encodeField(i, value));
        }
        const std::string blank = file->blankRecord();
        for (auto _ : state) {
            const std::uint32_t recno = file->appendRecord(blank);
            for (const auto& [i, bytes] : encoded) file->writeField(recno, i, bytes);
        }
    }
    removeFolder(folder);
}
BENCHMARK(BM_EarlierAppend)->Arg(100)->Arg(kBig)->Iterations(kDurableAppends)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void sqliteExec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
        std::abort();
    }
}

// The same row inserted into a table of `rows` rows, each insert its own transaction, waited for
// on the device (synchronous=FULL); mode 0 with the rollback journal, 1 in WAL mode.
void BM_SqliteAppend(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    const bool wal = state.range(1) != 0;
    const std::string folder = folderFor(std::string("sqlite") + (wal ? "wal" : "full") + std::to_string(rows));
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "gps.sqlite").c_str(), &db) != SQLITE_OK) std::abort();
    sqliteExec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    sqliteExec(db, "PRAGMA synchronous=FULL");
    sqliteExec(db, "CREATE TABLE gps(fecha TEXT, hora TEXT, lat REAL, lon REAL, sat INTEGER, alt INTEGER, vel REAL)");
    const char* insert = "INSERT INTO gps VALUES('19940323', '12:35:19', 48.1173, 11.516667, 8, 545, 41.44)";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, insert, -1, &statement, nullptr) != SQLITE_OK) std::abort();
    sqliteExec(db, "BEGIN");
    for (std::uint32_t n = 0; n < rows; ++n) {
        if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
        sqlite3_reset(statement);
    }
    sqliteExec(db, "COMMIT");
    for (auto _ : state) {
        if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    removeFolder(folder);
}
BENCHMARK(BM_SqliteAppend)->Args({100, 0})->Args({kBig, 0})->Args({100, 1})->Args({kBig, 1})
    ->Iterations(kDurableAppends)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// 1,000,000 records with random names of 10 letters and a compound index on UPPER(NAME).
const std::string& bigIndexed() {
    static const std::string path = [] {
        const std::string p = folderFor("big") + "big.dbf";
        createTable(p, {{"NAME", 'C', 10, 0}, {"N", 'N', 7, 0}});
        useTable(p, "BIG");
        Table& big = table("BIG");
        std::mt19937 random(1);
        std::string block;
        for (std::uint32_t r = 0; r < kBig; ++r) {
            block += ' ';
            for (int k = 0; k < 10; ++k) block += static_cast<char>('a' + random() % 26);
            block += padLeft(std::to_string(r), 7);
            if (block.size() > (4u << 20) || r + 1 == kBig) {
                big.file().appendRecords(block);
                block.clear();
            }
        }
        big.createIndex({{"NAME", "UPPER(NAME)", "", false}});
        closeArea("BIG");
        return p;
    }();
    return path;
}

void BM_OpenIndexed(benchmark::State& state) {
    const std::string& path = bigIndexed();
    for (auto _ : state) {
        useTable(path, "BIG");
        closeArea("BIG");
    }
}
BENCHMARK(BM_OpenIndexed)->Unit(benchmark::kMicrosecond);

std::string randomPrefix(std::mt19937& random, int length) {
    std::string s;
    for (int k = 0; k < length; ++k) s += static_cast<char>('A' + random() % 26);
    return s;
}

void BM_Topfil(benchmark::State& state) {
    useTable(bigIndexed(), "BIG");
    std::mt19937 random(2);
    for (auto _ : state) {
        TOPFIL("BIG", randomPrefix(random, 3));
        benchmark::DoNotOptimize(table("BIG").recno());
    }
    closeArea("BIG");
}
BENCHMARK(BM_Topfil)->Unit(benchmark::kMicrosecond);

void BM_Skipfil(benchmark::State& state) {
    useTable(bigIndexed(), "BIG");
    std::mt19937 random(3);
    std::string scope = randomPrefix(random, 1);
    TOPFIL("BIG", scope);
    for (auto _ : state) {
        if (SKIPFIL("BIG", scope, 1) == 0) {
            state.PauseTiming();
            scope = randomPrefix(random, 1);
            TOPFIL("BIG", scope);
            state.ResumeTiming();
        }
    }
    closeArea("BIG");
}
BENCHMARK(BM_Skipfil)->Unit(benchmark::kMicrosecond);

// The console's report, keeping the median of each appending benchmark for the ratios.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

void printRatios(const std::map<std::string, double>& medians) {
    for (const char* rows : {"100", "1000000"}) {
        const auto log = medians.find(std::string("BM_LogAppend/") + rows + "/1");
        const auto earlier = medians.find(std::string("BM_EarlierAppend/") + rows);
        const auto full = medians.find(std::string("BM_SqliteAppend/") + rows + "/0");
        const auto wal = medians.find(std::string("BM_SqliteAppend/") + rows + "/1");
        if (log == medians.end() || earlier == medians.end() || full == medians.end() || wal == medians.end()) continue;
        std::printf("durable append at %s records (medians): log %.0f us, earlier append %.0f us, SQLite FULL %.0f us, "
                    "SQLite WAL %.0f us; log / earlier = %.2f, log / SQLite FULL = %.2f, log / SQLite WAL = %.2f\n",
                    rows, log->second, earlier->second, full->second, wal->second, log->second / earlier->second,
                    log->second / full->second, log->second / wal->second);
    }
}

// The repetitions of the appending benchmarks are interleaved at random by default, so that a
// shared disk's slow and quick minutes fall on all of them alike (a flag given overrides it).
int runBenchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    closeAllTables();
    printRatios(reporter.medians);
    std::fflush(nullptr);  // the child ends with _exit, which writes no buffer
    return 0;
}

volatile sig_atomic_t g_child = 0;

void forwardSignal(int signal) {
    if (g_child > 0) kill(g_child, signal);
}

}  // namespace
}  // namespace zentrav

// The parent makes the folder, runs the benchmarks in a child and removes the folder afterwards.
int main(int argc, char** argv) {
    using namespace zentrav;
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrav-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("table_bench: temporary folder");
        return 1;
    }
    g_folder = pattern + "/";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        removeFolder(g_folder);
        return 1;
    }
    if (child == 0) {
        // Without its parent nobody would remove the folder: the benchmarks end with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1) _exit(1);
        _exit(runBenchmarks(argc, argv));
    }
    g_child = child;
    struct sigaction forward {};
    forward.sa_handler = forwardSignal;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &forward, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    removeFolder(g_folder);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "table_bench: ended by signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
