// SPDX-License-Identifier: GPL-3.0-or-later
// The table reader: header, field descriptors, records and memo companions of a table file from
// anywhere. The input's parts are the table and its memo file. Every record and field is read,
// the pointer walks the table both ways, and the files must come out of it unchanged; then a
// record is appended and filled on the same (temporary) table and read back. A bad file may only
// end in a RuntimeError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz_files.h"
#include "table/workarea.h"

namespace {

using namespace zentrav;

constexpr std::uint32_t kMostRecords = 64;  // read per input, so that each input stays quick

void closeTables() {
    try {
        closeAllTables();
    } catch (const RuntimeError&) {
    }
}

void readEverything(Table& t) {
    const DbfFile& f = t.file();
    std::string record;
    for (std::uint32_t r = 1; r <= std::min(f.recordCount(), kMostRecords); ++r) {
        if (!f.readRecord(r, record)) break;
        for (int i = 0; i < static_cast<int>(f.fields().size()); ++i) {
            (void)valueText(f.fieldValue(record, i));
            (void)f.storedValue(record, i);
            (void)f.isNull(record, i);
        }
    }
    std::uint32_t steps = 0;
    for (t.goTop(); !t.eof() && steps < kMostRecords; t.skip()) ++steps;
    for (t.goBottom(); !t.bof() && steps < 2 * kMostRecords; t.skip(-1)) ++steps;
}

// A value that suits each field's type, so that the writer meets every encoding.
Value sampleFor(const FieldInfo& f, std::uint8_t seed) {
    switch (f.type) {
    case 'C': return std::string(seed % 40, static_cast<char>('A' + seed % 26)) + "\xe1\xf1";
    case 'N': case 'F': case 'I': case 'Y': case 'B': return Number::computed((seed - 128) * 1234.5678);
    case 'D': case 'T': return Date::fromYmd(1900 + seed, 1 + seed % 12, 1 + seed % 28);
    case 'L': return (seed & 1) != 0;
    default: return Value();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::splitParts(data, size, 2);
    fuzz::writeTable(parts[0], "", parts[1]);
    const std::string& folder = fuzz::Folder::path();
    const std::string table = fuzz::readBytes(folder + "t.dbf");
    try {
        useTable(folder + "t.dbf", "T", OpenMode::Shared);
        readEverything(zentrav::table("T"));
    } catch (const RuntimeError&) {
    }
    closeTables();
    fuzz::requireUnchanged(folder + "t.dbf", table);

    try {
        useTable(folder + "t.dbf", "T");
        Table& t = zentrav::table("T");
        t.setDurable(false);
        t.appendBlank();
        const auto& fields = t.file().fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            try {
                if (!fields[i].isSystem()) t.replace(fields[i].name, sampleFor(fields[i], static_cast<std::uint8_t>(size + i)));
            } catch (const RuntimeError&) {
            }
        }
        t.commit();
        t.goBottom();
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) (void)t.field(i);
        closeTables();
        useTable(folder + "t.dbf", "T", OpenMode::Shared);
        readEverything(zentrav::table("T"));
    } catch (const RuntimeError&) {
    }
    closeTables();
    return 0;
}
