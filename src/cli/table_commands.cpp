// SPDX-License-Identifier: GPL-3.0-or-later
// dbf: a table's header and records as JSON lines, for users who want to look into their logs.
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "cli/cli.h"
#include "core/error.h"
#include "table/dbf.h"
#include "table/fileio.h"

namespace zentrav::cli {

namespace {

// Runs the `dbf` command. The table is opened shared and one JSON header line is printed: version,
// last-write date, record count and every non-system field. Then one line is printed per record,
// numbered from 1, with its deleted flag and its fields converted by type in `jsonField`. System
// fields are left out of both the header and the records, so the names always match. A record that
// cannot be read throws `RuntimeError`. The command's lambda catches it, flushes standard output
// so the partial listing comes first, prints the reason with the path and returns 1.
std::string isoDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

// A number as JSON: the stored text when it already is a JSON number (" 48.117300" gives
// 48.117300), else the shortest text of its value; a blank field gives null.
std::string jsonNumber(std::string_view stored, double value) {
    // The stored text is kept only if it is plain: an optional '-', digits without a leading zero
    // unless the zero stands alone, then optionally '.' and at least one digit. "-0.5" and "48"
    // are kept; "007" becomes 7 and "12." becomes 12 from the value.
    const std::string text = ALLTRIM(stored);
    if (text.empty()) return "null";
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t digits = text.find_first_not_of("0123456789", i);
    bool plain = digits != i && !(text[i] == '0' && digits != i + 1);
    if (plain && digits != std::string::npos)
        plain = text[digits] == '.' && digits + 1 < text.size() &&
                text.find_first_not_of("0123456789", digits + 1) == std::string::npos;
    if (plain) return text;
    return std::isfinite(value) ? shortestText(value) : "null";
}

// A NULL flag wins over any stored bytes. For 'L', only T/t/Y/y and F/f/N/n are recognised, and
// anything else, such as a blank or '?', gives null. A type not listed falls back to its raw bytes
// as a string.
std::string jsonField(const DbfFile& t, const std::string& record, int i) {
    const FieldInfo& f = t.fields()[static_cast<std::size_t>(i)];
    if (t.isNull(record, i)) return "null";
    const std::string_view raw = t.rawField(record, i);
    const Value v = t.fieldValue(record, i);
    switch (f.type) {
    case 'N':
    case 'F': return jsonNumber(raw, v.number().value());
    case 'I':
    case 'Y':
    case 'B': return std::isfinite(v.number().value()) ? shortestText(v.number().value()) : "null";
    case 'D':
    case 'T': return v.date().empty() ? "null" : "\"" + isoDate(v.date()) + "\"";
    case 'L': return raw == "T" || raw == "t" || raw == "Y" || raw == "y" ? "true"
                     : raw == "F" || raw == "f" || raw == "N" || raw == "n" ? "false" : "null";
    case 'C':
    case 'M':
    case 'G': return jsonString(v.text());
    default: return jsonString(std::string(raw));
    }
}

int printTable(const std::string& path) {
    const std::unique_ptr<DbfFile> t = DbfFile::open(path, OpenMode::Shared);
    std::string header = "{\"version\":" + std::to_string(t->version()) + ",\"date\":" +
                         (t->lastUpdate().empty() ? std::string("null") : "\"" + isoDate(t->lastUpdate()) + "\"") +
                         ",\"records\":" + std::to_string(t->recordCount()) + ",\"fields\":[";
    bool first = true;
    for (const FieldInfo& f : t->fields()) {
        if (f.isSystem()) continue;
        header += std::string(first ? "" : ",") + "{\"name\":" + jsonString(f.name) + ",\"type\":" +
                  jsonString(std::string(1, f.type)) + ",\"length\":" + std::to_string(f.length) +
                  ",\"decimals\":" + std::to_string(f.decimals) + "}";
        first = false;
    }
    std::fputs((header + "]}\n").c_str(), stdout);
    std::string record;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        // errno is saved before any string is built. A value of 0 means the read came up short
        // without a system error, which is taken as the file having been shortened during the
        // listing.
        if (!t->readRecord(r, record)) {
            // A record the header counts that cannot be read: the listing would end early as if whole.
            const int err = errno;
            throw RuntimeError(fromUtf8("Error de lectura de la tabla: " +
                                        (err == 0 ? std::string("el fichero se ha acortado mientras se leía")
                                                  : systemReason(err))));
        }
        // A first byte of '*' marks a deleted record, and any other byte counts as not deleted.
        std::string line = "{\"recno\":" + std::to_string(r) + ",\"deleted\":" + (record[0] == '*' ? "true" : "false") +
                           ",\"fields\":{";
        first = true;
        for (std::size_t i = 0; i < t->fields().size(); ++i) {
            if (t->fields()[i].isSystem()) continue;
            line += std::string(first ? "" : ",") + jsonString(t->fields()[i].name) + ":" +
                    jsonField(*t, record, static_cast<int>(i));
            first = false;
        }
        std::fputs((line + "}}\n").c_str(), stdout);
    }
    return kExitOk;
}

}  // namespace

// Only `RuntimeError` is caught here. `args[0]` exists because the syntax requires FILE.
void addTableCommands(std::vector<Command>& table) {
    table.push_back({"dbf", "a table's header and records, one JSON object a line",
                     "The first line is the header: version byte, date of the last write, record\n"
                     "count and fields (name, type, length, decimals). Then one line a record:\n"
                     "{\"recno\":1,\"deleted\":false,\"fields\":{...}}; texts as UTF-8 strings, numbers\n"
                     "as numbers, dates as \"YYYY-MM-DD\", logicals as true/false; a blank or NULL\n"
                     "value is null. Exit status 1 when the file cannot be read as a table.",
                     Syntax().argument("FILE"),
                     [](const ParsedArgs& parsed) {
                         const std::vector<std::string>& args = parsed.arguments();
                         try {
                             return printTable(args[0]);
                         } catch (const RuntimeError& e) {
                             std::fflush(stdout);
                             std::fprintf(stderr, "zentrav-cli dbf: %s: %s\n", toUtf8(e.description()).c_str(),
                                          args[0].c_str());
                             return 1;
                         }
                     }});
}

}  // namespace zentrav::cli
