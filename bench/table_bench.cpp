// Table layer costs: one append at 100 and at 1,000,000 records, with and without waiting for
// the device (appends must not grow with the file), and TOPFIL (a seek) and SKIPFIL by 1 on a
// 1,000,000-record table with a compound index.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/text.h"
#include "table/scope.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

constexpr std::uint32_t kBig = 1000000;

std::string benchFolder() {
    static const std::string folder = [] {
        selectedArea();  // the work areas exist before the clean-up below is registered
        std::string pattern = (std::filesystem::temp_directory_path() / "zentrav-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            closeAllTables();
            std::error_code ec;
            std::filesystem::remove_all(benchFolder(), ec);
        });
        return pattern + "/";
    }();
    return folder;
}

const std::vector<FieldSpec> kGpsFields = {
    {"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
    {"SAT", 'N', 1, 0},   {"ALT", 'N', 5, 0},  {"VEL", 'N', 6, 2},
};

// A log table of `records` records, opened under the alias.
void makeLog(const std::string& alias, std::uint32_t records) {
    const std::string path = benchFolder() + alias + ".dbf";
    createTable(path, kGpsFields);
    useTable(path, alias);
    Table& t = table(alias);
    std::string record(" 1994032312:35:19 48.117300 11.516667" "8" "  545" " 41.44");
    std::string block;
    for (std::uint32_t r = 0; r < records; ++r) {
        block += record;
        if (block.size() > (4u << 20) || r + 1 == records) {
            t.file().appendRecords(block);
            block.clear();
        }
    }
}

void BM_Append(benchmark::State& state) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const bool flush = state.range(1) != 0;
    const std::string alias = "LOG" + std::to_string(records) + (flush ? "F" : "N");
    makeLog(alias, records);
    Table& t = table(alias);
    t.setDurable(flush);
    for (auto _ : state) t.appendBlank();
    state.counters["records"] = static_cast<double>(t.recordCount());
    closeArea(alias);
}
// A fixed number of appends, so that the table stays at its size.
BENCHMARK(BM_Append)->Args({100, 1})->Args({kBig, 1})->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append)->Args({100, 0})->Args({kBig, 0})->Iterations(20000)->Unit(benchmark::kMicrosecond);

// 1,000,000 records with random names of 10 letters and a compound index on UPPER(NAME).
Table& bigIndexed() {
    static Table* t = [] {
        const std::string path = benchFolder() + "big.dbf";
        createTable(path, {{"NAME", 'C', 10, 0}, {"N", 'N', 7, 0}});
        useTable(path, "BIG");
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
        return &big;
    }();
    return *t;
}

std::string randomPrefix(std::mt19937& random, int length) {
    std::string s;
    for (int k = 0; k < length; ++k) s += static_cast<char>('A' + random() % 26);
    return s;
}

void BM_Topfil(benchmark::State& state) {
    bigIndexed();
    std::mt19937 random(2);
    for (auto _ : state) {
        TOPFIL("BIG", randomPrefix(random, 3));
        benchmark::DoNotOptimize(table("BIG").recno());
    }
}
BENCHMARK(BM_Topfil)->Unit(benchmark::kMicrosecond);

void BM_Skipfil(benchmark::State& state) {
    bigIndexed();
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
}
BENCHMARK(BM_Skipfil)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentrav
