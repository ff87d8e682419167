// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/workarea.h"

#include <map>
#include <memory>
#include <optional>

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

namespace {

struct Area {
    std::string alias;  // upper case
    std::unique_ptr<Table> table;
};

// The work areas of the run, by number. An area without a table is not kept.
struct WorkAreas {
    std::map<int, Area> areas;
    // Ordered by number, which lowestFreeArea relies on when it walks the keys in ascending order
    // to find the first gap.
    int selected = 1;
};

// Built on first use, so every function here reaches the same map and selection whatever order
// they are first called in.
WorkAreas& workAreas() {
    static WorkAreas w;
    return w;
}

// Stops at the first number missing from the ascending keys: with areas 1, 2 and 4 open, n goes 1,
// 2, 3 and 3 is returned; with none open it returns 1.
int lowestFreeArea() {
    int n = 1;
    for (const auto& [number, area] : workAreas().areas) {
        if (number != n) break;
        ++n;
    }
    return n;
}

[[noreturn]] void aliasNotOpen(const AreaRef& area) {
    throw RuntimeError(fromUtf8("Alias no encontrado"), area.text(), {});
}

// A number is passed through as given, even zero or negative; an alias becomes its area's number,
// or 0 when it is not open, which callers treat as not found.
int resolve(const AreaRef& area) {
    if (const int* n = std::get_if<int>(&area.get())) return *n;
    return areaOf(std::get<std::string>(area.get()));
}

// Only '/' separates directories; the last extension is dropped unless the dot is the first
// character: "logs/gps.dbf" gives "gps", ".dbf" stays ".dbf".
std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The dot must come at least two characters after the last slash, so "dir.v2/gps" and
// "dir/.hidden" count as having no extension and get ".dbf".
bool hasExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

}  // namespace

std::string AreaRef::text() const {
    if (const int* n = std::get_if<int>(&ref_)) return std::to_string(*n);
    return std::get<std::string>(ref_);
}

bool createTable(const std::string& path, const std::vector<FieldSpec>& fields, ExistingFile existing) {
    return DbfFile::create(hasExtension(path) ? path : path + ".dbf", fields, existing);
}

int useTable(const std::string& path, const std::string& alias, OpenMode mode) {
    const std::string wanted = hasExtension(path) ? path : path + ".dbf";
    // The default alias is taken from the path after ".dbf" is added, so "gps" and "gps.dbf" both
    // give GPS.
    const std::string name = upperLatin1(alias.empty() ? baseName(wanted) : alias);
    if (name.empty()) throw RuntimeError(fromUtf8("Alias no válido"), "useTable", {ErrorArgument{'C', alias}});
    // Checked before the file is looked for or opened, so a clash leaves the file untouched.
    if (isAliasOpen(name)) throw RuntimeError(fromUtf8("Alias ya en uso"), name, {ErrorArgument{'C', wanted}});
    const auto found = findFileAnyCase(wanted);
    if (!found) throw RuntimeError(fromUtf8("No se puede abrir el fichero: no existe"), "useTable", {ErrorArgument{'C', wanted}});
    std::unique_ptr<Table> t = Table::open(*found, mode);
    // The area is chosen only after the open succeeds; a throwing open leaves the areas and the
    // selection unchanged.
    const int number = lowestFreeArea();
    workAreas().areas[number] = Area{name, std::move(t)};
    workAreas().selected = number;
    return number;
}

bool isAliasOpen(std::string_view alias) { return areaOf(alias) != 0; }

int areaOf(std::string_view alias) {
    const std::string wanted = upperLatin1(alias);
    for (const auto& [number, area] : workAreas().areas)
        if (area.alias == wanted) return number;
    return 0;
}

std::string aliasOf(int area) {
    const auto it = workAreas().areas.find(area);
    return it == workAreas().areas.end() ? std::string() : it->second.alias;
}

int selectedArea() { return workAreas().selected; }

int selectArea(const AreaRef& area) {
    const int before = workAreas().selected;
    int number = resolve(area);
    // Only a number 0 means the lowest free area; an alias that is not open also resolves to 0 but
    // fails on the next line, as does a negative number.
    if (std::holds_alternative<int>(area.get()) && number == 0) number = lowestFreeArea();
    if (number <= 0) aliasNotOpen(area);
    workAreas().selected = number;
    return before;
}

Table& table(const AreaRef& area) {
    const int number = resolve(area);
    const auto it = workAreas().areas.find(number);
    if (number <= 0 || it == workAreas().areas.end()) aliasNotOpen(area);
    return *it->second.table;
}

Table& table() { return table(selectedArea()); }

void closeArea(const AreaRef& area) {
    const int number = resolve(area);
    const auto it = workAreas().areas.find(number);
    if (number <= 0 || it == workAreas().areas.end()) return;
    // The area is freed even when the last record cannot be written; the error is reported.
    std::unique_ptr<Table> closing = std::move(it->second.table);
    workAreas().areas.erase(it);
    // The table is held by closing, so it is destroyed when this returns or when commit throws.
    closing->commit();
}

void closeAllTables() {
    // Swapped out first, so the registry is already empty while the commits run; the selected
    // number is left as it was.
    std::map<int, Area> closing;
    closing.swap(workAreas().areas);
    std::optional<RuntimeError> failed;
    for (auto& [number, area] : closing) {
        try {
            area.table->commit();
        } catch (const RuntimeError& e) {
            // Every table is committed even after a failure; only the first error is kept and
            // thrown after clear has destroyed them all.
            if (!failed) failed = e;
        }
    }
    closing.clear();
    if (failed) throw *failed;
}

// Each wrapper below goes through table(area), so an alias that is not open throws before any
// table is touched.
void appendRecord(const AreaRef& area, const std::vector<std::pair<std::string_view, Value>>& values) {
    table(area).appendRecord(values);
}

void commitRecord(const AreaRef& area) { table(area).commit(); }

void appendBlank(const AreaRef& area) { table(area).appendBlank(); }

void replaceField(const AreaRef& area, std::string_view field, const Value& value) { table(area).replace(field, value); }

Value fieldGet(const AreaRef& area, std::string_view field) { return table(area).field(field); }

void zapTable(const AreaRef& area) { table(area).zap(); }

std::uint32_t importText(const AreaRef& area, const std::string& path) { return table(area).importText(path); }

}  // namespace zentrav
