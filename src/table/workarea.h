// SPDX-License-Identifier: GPL-3.0-or-later
// Work areas: the open tables of the run, each in a numbered work area (1, 2, ...) and known by
// its alias (case not significant); one work area is the selected one. Closing the program closes
// them all (closeAllTables).
//
//   if (!isAliasOpen("GPS")) useTable(folder + "gps.dbf", "GPS");
//   appendBlank("GPS");
//   replaceField("GPS", "FECHA", Date::fromYmd(1994, 3, 23));
//
// Every function that names a table takes an alias or a work-area number (AreaRef). A name that
// is not open, a field the table does not have or a value of the wrong type is a RuntimeError.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/value.h"
#include "table/dbf.h"
#include "table/table.h"

namespace zentrav {

// An alias or a work-area number.
class AreaRef {
public:
    AreaRef(int area) : ref_(area) {}
    AreaRef(const char* alias) : ref_(std::string(alias)) {}
    AreaRef(std::string alias) : ref_(std::move(alias)) {}
    AreaRef(std::string_view alias) : ref_(std::string(alias)) {}
    const std::variant<int, std::string>& get() const { return ref_; }
    std::string text() const;  // for messages

private:
    std::variant<int, std::string> ref_;
};

// Creates a table file with these fields and no records. A file of that name, made meanwhile by
// another process, is kept as it is (false); Replace replaces it unless another process holds it.
bool createTable(const std::string& path, const std::vector<FieldSpec>& fields,
                 ExistingFile existing = ExistingFile::Keep);

// Opens a table in the lowest free work area under the alias (by default the file's base name in
// upper case) and selects that area; returns its number. A path without an extension gets
// ".dbf"; a name that differs only in case from an existing file finds it. A compound index file
// of the same base name is opened with it. Throws RuntimeError (file missing, not a table, in use
// by another program, alias already in use).
int useTable(const std::string& path, const std::string& alias = {}, OpenMode mode = OpenMode::Exclusive);

bool isAliasOpen(std::string_view alias);
// The work area of an alias, 0 when it is not open.
int areaOf(std::string_view alias);
// The alias of a work area, empty when the area holds no table.
std::string aliasOf(int area);

// The selected work area's number (1 at start).
int selectedArea();
// Selects a work area by number (0: the lowest free one) or by alias (RuntimeError when the
// alias is not open). Returns the number of the area selected before.
int selectArea(const AreaRef& area);

// The table of a work area (the selected one when called without an argument). RuntimeError
// when no table is open there.
Table& table(const AreaRef& area);
Table& table();

// Closes a work area (nothing happens when it is free), writing its appended record first; the
// selection stays where it is.
void closeArea(const AreaRef& area);
// Closes every open table, writing what is pending. Called when the program ends.
void closeAllTables();

// The operations of the logs, on a named table. appendRecord writes a whole record at once
// (Table::appendRecord); appendBlank and replaceField fill one that commitRecord, the next move or
// append, or the close writes (Table::commit).
void appendRecord(const AreaRef& area, const std::vector<std::pair<std::string_view, Value>>& values);
void commitRecord(const AreaRef& area);
void appendBlank(const AreaRef& area);
void replaceField(const AreaRef& area, std::string_view field, const Value& value);
Value fieldGet(const AreaRef& area, std::string_view field);

// Removes every record of a table opened exclusively (its index is emptied with it).
void zapTable(const AreaRef& area);
// Appends a text file's lines as records (Table::importText); returns how many.
std::uint32_t importText(const AreaRef& area, const std::string& path);

// The pointer of a named table (Table has the rest: goTop, goBottom, skip, seek, orders, keys):
//   table("BrwTxt").goTop();  while (!table("BrwTxt").eof()) { ...; table("BrwTxt").skip(); }

}  // namespace zentrav
