// SPDX-License-Identifier: GPL-3.0-or-later
// The key-expression parser and evaluator: the input's parts are a table (for its fields and
// records), a key expression and a FOR condition. Both are parsed against the table and evaluated
// for its blank record and its records; then an index with that tag is written for the table and
// walked and sought. The table must come out of it unchanged. Anything outside the language may
// only end in a RuntimeError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz_files.h"
#include "table/expr.h"
#include "table/scope.h"
#include "table/workarea.h"

namespace {

using namespace zentrav;

constexpr std::uint32_t kMostRecords = 64;

void closeTables() {
    try {
        closeAllTables();
    } catch (const RuntimeError&) {
    }
}

void evaluate(const Expression& e, const DbfFile& f) {
    (void)e.eval(f, f.blankRecord());
    std::string record;
    for (std::uint32_t r = 1; r <= std::min(f.recordCount(), kMostRecords); ++r)
        if (f.readRecord(r, record)) (void)valueText(e.eval(f, record).value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::splitParts(data, size, 3);
    fuzz::writeTable(parts[0], "", "");
    const std::string& folder = fuzz::Folder::path();
    const std::string table = fuzz::readBytes(folder + "t.dbf");
    try {
        useTable(folder + "t.dbf", "T", OpenMode::Shared);
        const DbfFile& f = zentrav::table("T").file();
        try {
            evaluate(*Expression::parse(parts[1], f), f);
        } catch (const RuntimeError&) {
        }
        try {
            evaluate(*Expression::parse(parts[2], f), f);
        } catch (const RuntimeError&) {
        }
        // The index is written beside the table; the table itself stays as it is.
        CdxIndex::create(folder + "t.cdx", f, {{"K", parts[1], parts[2], (size & 1) != 0, (size & 2) != 0}});
        closeTables();
        useTable(folder + "t.dbf", "T", OpenMode::Shared);
        Table& t = zentrav::table("T");
        int steps = 0;
        for (t.goTop(); !t.eof() && steps < 200; t.skip()) ++steps;
        if (steps > 0) {
            t.goTop();
            const Value key = t.keyValue();
            TOPFIL("T", key);
            BOTFIL("T", key);
            SKIPFIL("T", key, 2);
        }
    } catch (const RuntimeError&) {
    }
    closeTables();
    fuzz::requireUnchanged(folder + "t.dbf", table);
    return 0;
}
