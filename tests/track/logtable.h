// SPDX-License-Identifier: GPL-3.0-or-later
// Position and marker logs written byte for byte through the table layer, for the track tests:
// every record as it lies in the file, so that a test can hold blanks, asterisks and deleted
// records that the logger itself never writes.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"
#include "table/dbf.h"

namespace zentrav::test {

// The position log's fields; `satDigits` is the width of SAT (1 in older logs, 2 in newer ones).
inline std::vector<FieldSpec> gpsFields(int satDigits = 1) {
    return {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
            {"SAT", 'N', satDigits, 0}, {"ALT", 'N', 5, 0}, {"VEL", 'N', 6, 2}};
}

inline std::vector<FieldSpec> markerFields() {
    return {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}, {"LON", 'N', 10, 6},
            {"TXT1", 'C', 25, 0}, {"TXT2", 'C', 25, 0}, {"TXT3", 'C', 25, 0}};
}

// A position record: each value right- or left-aligned to its field as the logger stores it.
inline std::string gpsRecord(const std::string& date, const std::string& time, const std::string& lat,
                             const std::string& lon, const std::string& sat = "8", const std::string& alt = "545",
                             const std::string& vel = "41.44", bool deleted = false, int satDigits = 1) {
    return std::string(deleted ? "*" : " ") + padRight(date, 8) + padRight(time, 8) + padLeft(lat, 10) +
           padLeft(lon, 10) + padLeft(sat, static_cast<std::size_t>(satDigits)) + padLeft(alt, 5) + padLeft(vel, 6);
}

// A marker record; the texts are program text (Windows-1252).
inline std::string markerRecord(const std::string& date, const std::string& time, const std::string& lat,
                                const std::string& lon, const std::string& t1, const std::string& t2 = "",
                                const std::string& t3 = "") {
    return " " + padRight(date, 8) + padRight(time, 8) + padLeft(lat, 10) + padLeft(lon, 10) + padRight(t1, 25) +
           padRight(t2, 25) + padRight(t3, 25);
}

// A table of these fields holding these records.
inline void writeTable(const std::string& path, const std::vector<FieldSpec>& fields,
                       const std::vector<std::string>& records) {
    DbfFile::create(path, fields);
    const auto file = DbfFile::open(path, OpenMode::Exclusive);
    file->setDurable(false);
    std::string all;
    for (const std::string& r : records) all += r;
    if (!all.empty()) file->appendRecords(all);
}

}  // namespace zentrav::test
