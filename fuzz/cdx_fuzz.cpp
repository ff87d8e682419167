// SPDX-License-Identifier: GPL-3.0-or-later
// The compound-index reader: tag directory, tag headers, interior and leaf pages, keys, walks and
// seeks, over a table and an index from anywhere. The input's parts are the table, its index and
// its memo file. Opened for reading, every tag is walked both ways, sought and scoped, and the
// files must come out of it unchanged; then opened for writing (which may complete an index that
// the table says an interrupted write left behind), a record is appended and every tag walked
// again. A bad file may only end in a RuntimeError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz_files.h"
#include "table/scope.h"
#include "table/workarea.h"

namespace {

using namespace zentrav;

constexpr int kMostSteps = 64;  // per walk, so that each input stays quick
constexpr int kMostTags = 16;

void closeTables() {
    try {
        closeAllTables();
    } catch (const RuntimeError&) {
    }
}

// Runs one step and goes on after a RuntimeError: each part of a damaged index on its own.
template <class Step>
void tryStep(Step step) {
    try {
        step();
    } catch (const RuntimeError&) {
    }
}

// Every tag walked both ways; with `seeks`, also sought and scoped by keys met on the way.
void exerciseTags(Table& t, std::string_view extra, bool seeks) {
    const CdxIndex* index = t.index();
    if (!index) return;
    for (std::size_t tag = 0; tag < index->tagCount() && tag < kMostTags; ++tag) {
        tryStep([&] { t.setOrder(static_cast<int>(tag) + 1); });
        std::vector<Value> keys;
        tryStep([&] {
            int steps = 0;
            for (t.goTop(); !t.eof() && steps < kMostSteps; t.skip(), ++steps)
                if (steps % 37 == 0) {
                    if (auto stored = t.storedKey()) keys.push_back(index->keyValue(*t.controllingTag(), *stored));
                }
        });
        tryStep([&] {
            int steps = 0;
            for (t.goBottom(); !t.bof() && !t.eof() && steps < kMostSteps; t.skip(-1)) ++steps;
        });
        tryStep([&] { t.skip(-3); t.skip(5); t.skip(0); });
        if (!seeks) continue;
        keys.emplace_back(std::string(extra.substr(0, 12)));
        keys.emplace_back(Value());
        for (const Value& key : keys) {
            tryStep([&] { t.seek(key, true); });
            tryStep([&] { t.seekLast(key); });
            tryStep([&] { TOPFIL("T", key); });
            tryStep([&] { SKIPFIL("T", key, 3); });
            tryStep([&] { SKIPFIL("T", key, -3); });
            tryStep([&] { BOTFIL("T", key); });
            tryStep([&] { (void)t.keyValue(); });
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::splitParts(data, size, 3);
    fuzz::writeTable(parts[0], parts[1], parts[2]);
    const std::string& folder = fuzz::Folder::path();
    const std::string table = fuzz::readBytes(folder + "t.dbf");
    const std::string index = fuzz::readBytes(folder + "t.cdx");
    tryStep([&] {
        useTable(folder + "t.dbf", "T", OpenMode::Shared);
        exerciseTags(zentrav::table("T"), parts[1], true);
    });
    closeTables();
    fuzz::requireUnchanged(folder + "t.dbf", table);
    fuzz::requireUnchanged(folder + "t.cdx", index);

    tryStep([&] {
        useTable(folder + "t.dbf", "T");
        Table& t = zentrav::table("T");
        t.setDurable(false);
        tryStep([&] {
            t.appendBlank();
            for (const FieldInfo& f : t.file().fields())
                if (f.type == 'C' && !f.isSystem()) t.replace(f.name, std::string(parts[1].substr(0, 8)));
            t.commit();
        });
        exerciseTags(t, parts[0], false);
    });
    closeTables();
    return 0;
}
