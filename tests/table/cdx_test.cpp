// SPDX-License-Identifier: GPL-3.0-or-later
// Compound index files: the reader against files made by other programs (every expected order of
// the fixtures), and our own indexes written, updated by appends and assignments, and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unistd.h>

#include "core/error.h"
#include "core/text.h"
#include "json_lite.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "table/cdx.h"
#include "table/scope.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

const std::string kFixtures = ZENTRAV_SHARED_DIR "/fixtures/cdx/";

struct Areas : ::testing::Test {
    void TearDown() override { closeAllTables(); }
};

std::string joined(const std::vector<std::uint32_t>& v) {
    std::string s;
    for (std::uint32_t r : v) s += std::to_string(r) + " ";
    return s;
}

// Every entry of a tag, deleted records included, as the tree holds them.
std::vector<std::uint32_t> rawOrder(const CdxIndex& index, const CdxTag& tag) {
    std::vector<std::uint32_t> out;
    CdxCursor c;
    for (bool ok = index.first(tag, c); ok; ok = index.next(c)) out.push_back(c.recno());
    return out;
}

// The records a walk of the controlling order visits, forward or backward.
std::vector<std::uint32_t> walk(Table& t, bool forward = true) {
    std::vector<std::uint32_t> out;
    if (forward) {
        for (t.goTop(); !t.eof(); t.skip(1)) out.push_back(t.recno());
    } else {
        for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.recno());
    }
    return out;
}

bool fileExistsHere(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

using FixtureIndexes = Areas;

TEST_F(FixtureIndexes, ReaderReproducesEveryExpectedOrder) {
    const std::string json = test::readFile(kFixtures + "expected_order.json");
    if (json.empty()) FAIL() << "the shared fixtures are not there: " << kFixtures;
    const test::Json expected = test::Json::parse(json);
    // Reading never writes: every fixture file keeps its bytes.
    std::vector<std::pair<std::string, std::string>> before;
    for (const char* f : {"info.dbf", "info.cdx", "table1.dbf", "table1.CDX", "table1.FPT", "orders.dbf", "orders.cdx",
                          "products.dbf", "products.cdx"})
        before.emplace_back(f, test::readFile(kFixtures + f));
    for (const auto& [dbf, info] : expected.object) {
        SCOPED_TRACE(dbf);
        useTable(kFixtures + dbf, "FIX", OpenMode::Shared);
        Table& t = table("FIX");
        ASSERT_NE(t.index(), nullptr) << "companion index not found";
        EXPECT_EQ(t.recordCount(), static_cast<std::uint32_t>(info["records"].number));
        std::vector<std::uint32_t> deleted;
        for (const test::Json& d : info["deleted_records"].array) deleted.push_back(static_cast<std::uint32_t>(d.number));
        EXPECT_EQ(t.order(), 1);
        for (const test::Json& tagInfo : info["tags"].array) {
            const std::string name = tagInfo["name"].string;
            SCOPED_TRACE(name);
            t.setOrder(name);
            const CdxTag& tag = *t.controllingTag();
            EXPECT_EQ(tag.keyText, tagInfo["expr"].string);
            EXPECT_EQ(tag.forText, tagInfo["for_expr"].string);
            EXPECT_EQ(tag.unique(), tagInfo["unique"].boolean);
            EXPECT_EQ(tag.nullable, tagInfo["nullable_key"].boolean);
            EXPECT_EQ(tag.keyLength, static_cast<int>(tagInfo["key_len"].number));
            EXPECT_TRUE(tag.error.empty()) << tag.error;

            std::vector<std::uint32_t> order;
            for (const test::Json& r : tagInfo["expected_recno_order"].array) order.push_back(static_cast<std::uint32_t>(r.number));
            EXPECT_EQ(joined(rawOrder(*t.index(), tag)), joined(order));

            // Deleted records are invisible to the walks, in both directions.
            std::vector<std::uint32_t> visible;
            for (std::uint32_t r : order)
                if (std::find(deleted.begin(), deleted.end(), r) == deleted.end()) visible.push_back(r);
            EXPECT_EQ(joined(walk(t)), joined(visible));
            std::vector<std::uint32_t> backward(visible.rbegin(), visible.rend());
            EXPECT_EQ(joined(walk(t, false)), joined(backward));

            // The stored key of every record equals its key expression encoded again.
            for (t.goTop(); !t.eof(); t.skip(1)) {
                const auto stored = t.storedKey();
                ASSERT_TRUE(stored.has_value()) << "record " << t.recno();
                EXPECT_EQ(*stored, t.index()->recordKey(tag, t.file(), t.record())) << "record " << t.recno();
                const Value evaluated = t.keyValue();
                EXPECT_TRUE(evaluated == t.index()->keyValue(tag, *stored))
                    << "record " << t.recno() << ": " << valueText(evaluated);
            }
        }
        closeArea("FIX");
    }
    for (const auto& [name, bytes] : before) EXPECT_EQ(test::readFile(kFixtures + name), bytes) << name;
}

// A table of random people, with the order of each tag computed here from the field values by
// plain sorting: the reference the index must follow after every kind of change.
struct RandomPeople : Areas {
    void SetUp() override {
        path = dir.file("people.dbf");
        createTable(path, {{"NAME", 'C', 12, 0}, {"AGE", 'N', 5, 1}, {"BORN", 'D', 8, 0}});
        useTable(path, "P");
        table("P").setDurable(false);
    }
    void append(int n) {
        static const char* const kSyllables[] = {"al", "ba", "\xe1n", "go", "Mez", "p\xe9", "r\xf1", "ZU", "\xfcs", "ti", "  "};
        for (int i = 0; i < n; ++i) {
            std::string name;
            const int parts = std::uniform_int_distribution<int>(0, 5)(random);
            for (int k = 0; k < parts; ++k) name += kSyllables[std::uniform_int_distribution<int>(0, 10)(random)];
            appendBlank("P");
            replaceField("P", "NAME", name);
            replaceField("P", "AGE", Number::literal(std::uniform_int_distribution<int>(-500, 999)(random) / 10.0, 1));
            replaceField("P", "BORN", std::uniform_int_distribution<int>(0, 9)(random) == 0
                                          ? Date()
                                          : Date::fromYmd(1900, 1, 1).addDays(std::uniform_int_distribution<int>(0, 40000)(random)));
        }
    }
    // The expected order of a tag: records sorted by a key computed here, then by number.
    template <class Key>
    std::vector<std::uint32_t> reference(Key key, bool (*keep)(const Table&) = nullptr) {
        Table& t = table("P");
        const int order = t.order();
        t.setOrder(0);
        std::vector<std::pair<decltype(key(t)), std::uint32_t>> rows;
        for (t.goTop(); !t.eof(); t.skip())
            if (!keep || keep(t)) rows.emplace_back(key(t), t.recno());
        std::sort(rows.begin(), rows.end());
        t.setOrder(order);
        std::vector<std::uint32_t> out;
        for (const auto& r : rows) out.push_back(r.second);
        return out;
    }
    const std::vector<CdxTagSpec> kTags = {
        {"NAME", "UPPER(NAME)", "", false},
        {"AGE", "AGE", "", false},
        {"BORN", "BORN", "", false},
        {"MIX", "DTOS(BORN)+STR(AGE,6,1)+LEFT(NAME,3)", "", false},
        {"LIVE", "UPPER(NAME)", ".NOT.DELETED()", false},
        {"INITIALS", "UPPER(SUBSTR(NAME,1,2))", "", true},
        {"AGED", "AGE", "", false, true},
        {"NAMED", "UPPER(NAME)", ".NOT.DELETED()", false, true},
    };
    test::TempDir dir;
    std::string path;
    std::mt19937 random{19940323};
};

TEST_F(RandomPeople, IndexFollowsAppendsAssignmentsAndZap) {
    append(300);
    table("P").createIndex(kTags);
    EXPECT_EQ(table("P").order(), 1);
    EXPECT_EQ(table("P").indexKey(), "UPPER(NAME)");
    const auto check = [&](const std::string& when) {
        Table& t = table("P");
        const auto name = [](const Table& x) { return upperLatin1(x.field("NAME").text()); };
        const auto age = [](const Table& x) { return x.field("AGE").number().value(); };
        const auto born = [](const Table& x) { return x.field("BORN").date().serial(); };
        const auto mix = [](const Table& x) {
            char a[16];
            std::snprintf(a, sizeof a, "%6.1f", x.field("AGE").number().value());
            return DTOS(x.field("BORN").date()) + a + x.field("NAME").text().substr(0, 3);
        };
        const auto reversed = [](std::vector<std::uint32_t> v) {
            std::reverse(v.begin(), v.end());
            return v;
        };
        // A descending tag walks its tree from the other end: equal keys too come in reverse.
        const struct {
            const char* tag;
            std::vector<std::uint32_t> order;
        } cases[] = {{"NAME", reference(name)}, {"AGE", reference(age)},   {"BORN", reference(born)},
                     {"MIX", reference(mix)},   {"LIVE", reference(name)}, {"AGED", reversed(reference(age))},
                     {"NAMED", reversed(reference(name))}};
        for (const auto& c : cases) {
            t.setOrder(c.tag);
            const std::vector<std::uint32_t> tree = rawOrder(*t.index(), *t.controllingTag());
            EXPECT_EQ(joined(t.controllingTag()->descending ? reversed(tree) : tree), joined(c.order))
                << when << ", tag " << c.tag;
            EXPECT_EQ(joined(walk(t)), joined(c.order)) << when << ", tag " << c.tag;
        }
        t.setOrder("NAME");
    };
    check("created");
    append(2500);  // thousands of inserts: leaves and interior pages split
    check("after appends");
    for (int i = 0; i < 400; ++i) {
        table("P").goTo(std::uniform_int_distribution<std::uint32_t>(1, table("P").recordCount())(random));
        replaceField("P", "NAME", i % 3 == 0 ? std::string() : "cambio " + std::to_string(i));
        replaceField("P", "AGE", Number::literal(i % 7 - 3.5, 1));
    }
    check("after assignments");
    // Seeks through the updated interior pages find the first record of each key.
    Table& t = table("P");
    for (int i = 0; i < 50; ++i) {
        t.goTo(std::uniform_int_distribution<std::uint32_t>(1, t.recordCount())(random));
        const std::string key = upperLatin1(t.field("NAME").text());
        ASSERT_TRUE(t.seek(Value(key))) << key;
        EXPECT_EQ(upperLatin1(t.field("NAME").text()), key);
        t.skip(-1);
        EXPECT_TRUE(t.bof() || upperLatin1(t.field("NAME").text()) < key) << key;
    }
    // The same in the descending tag: a seek finds the first record of the key in its order, the
    // one with the highest number; the record before it in that order has a higher key.
    t.setOrder("NAMED");
    for (int i = 0; i < 50; ++i) {
        t.goTo(std::uniform_int_distribution<std::uint32_t>(1, t.recordCount())(random));
        const std::string key = upperLatin1(t.field("NAME").text());
        ASSERT_TRUE(t.seek(Value(key))) << key;
        const std::uint32_t first = t.recno();
        EXPECT_EQ(upperLatin1(t.field("NAME").text()), key);
        t.skip(-1);
        EXPECT_TRUE(t.bof() || upperLatin1(t.field("NAME").text()) > key) << key;
        t.goTo(first);
        t.skip(1);
        EXPECT_TRUE(t.eof() || upperLatin1(t.field("NAME").text()) < key ||
                    (upperLatin1(t.field("NAME").text()) == key && t.recno() < first))
            << key;
    }
    t.setOrder("NAME");
    // What was written reads back the same after closing and opening again.
    closeArea("P");
    useTable(path, "P");
    check("reopened");
    zapTable("P");
    for (int order = 1; order <= 6; ++order) {
        table("P").setOrder(order);
        EXPECT_TRUE(rawOrder(*table("P").index(), *table("P").controllingTag()).empty()) << order;
    }
    append(40);
    check("appends after zap");
}

TEST_F(RandomPeople, UniqueTagKeepsTheFirstRecordOfEachKey) {
    append(200);
    table("P").createIndex({{"INITIALS", "UPPER(LEFT(NAME,2))", "", true}});
    const auto expected = [&]() {
        std::vector<std::pair<std::string, std::uint32_t>> firsts;
        Table& t = table("P");
        for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
            t.goTo(r);
            const std::string k = upperLatin1(t.field("NAME").text().substr(0, 2));
            if (std::none_of(firsts.begin(), firsts.end(), [&](const auto& f) { return f.first == k; })) firsts.emplace_back(k, r);
        }
        std::sort(firsts.begin(), firsts.end());
        std::vector<std::uint32_t> out;
        for (const auto& f : firsts) out.push_back(f.second);
        return out;
    };
    Table& t = table("P");
    EXPECT_EQ(joined(rawOrder(*t.index(), *t.controllingTag())), joined(expected()));
    append(100);
    EXPECT_EQ(joined(rawOrder(*t.index(), *t.controllingTag())), joined(expected()));
    // The first record of a key changes its key: the next record of the old key takes its place.
    t.goTo(1);
    replaceField("P", "NAME", "zz nuevo");
    EXPECT_EQ(joined(rawOrder(*t.index(), *t.controllingTag())), joined(expected()));
}

// The log's case: an index on date and time, appends in the log's order of assignments.
TEST_F(Areas, AppendToAnIndexedLogFindsTheNewRecordInItsPlace) {
    test::TempDir dir;
    const std::string path = dir.file("gps.dbf");
    createTable(path, {{"FECHA", 'D', 8, 0}, {"HORA", 'C', 8, 0}, {"LAT", 'N', 10, 6}});
    useTable(path, "GPS");
    table("GPS").createIndex({{"CUANDO", "DTOS(FECHA)+HORA", "", false}});
    closeAllTables();
    const struct {
        Date fecha;
        const char* hora;
    } rows[] = {{Date::fromYmd(1994, 3, 23), "12:35:19"}, {Date::fromYmd(1994, 3, 22), "23:59:59"},
                {Date::fromYmd(1994, 3, 23), "08:00:00"}, {Date(), "00:00:00"}};
    for (const auto& r : rows) {
        // Each run opens the table (its index comes along), appends one record and ends.
        useTable(path, "GPS");
        appendBlank("GPS");
        replaceField("GPS", "FECHA", r.fecha);
        replaceField("GPS", "HORA", r.hora);
        replaceField("GPS", "LAT", 48.1173);
        closeAllTables();
    }
    useTable(path, "GPS");
    Table& t = table("GPS");
    EXPECT_EQ(joined(walk(t)), "4 2 3 1 ");
    EXPECT_TRUE(t.seek(Value("19940323")));
    EXPECT_EQ(t.recno(), 3u);
    EXPECT_EQ(t.field("HORA").text(), "08:00:00");
}

// An index that lacks the last record. When the table's header says that a write of this program
// was cut short (a crash between the count and the keys), the exclusive open completes the index.
// Otherwise it is another program's index, which is never rewritten on a guess: the tag can still
// be walked in its stored order, a seek or a write on it is a clear run-time error, and both
// files keep every byte.
TEST_F(Areas, AnIndexLackingTheLastRecord) {
    test::TempDir dir;
    const std::string path = dir.file("log.dbf");
    createTable(path, {{"N", 'N', 5, 0}});
    useTable(path, "LOG");
    for (int n : {5, 3, 9}) appendRecord("LOG", {{"N", n}});
    table("LOG").createIndex({{"N", "N", "", false}, {"ND", "N", "", false, true}});
    const std::string indexBefore = test::readFile(dir.file("log.cdx"));
    appendRecord("LOG", {{"N", 1}});
    closeAllTables();
    std::string tableBytes = test::readFile(path);
    ASSERT_EQ(tableBytes[14], 0) << "no write under way after a close";

    // As an interrupted append of this program leaves them: count raised, flag set, keys missing.
    tableBytes[14] = 1;
    test::writeFile(path, tableBytes);
    test::writeFile(dir.file("log.cdx"), indexBefore);
    useTable(path, "LOG");
    EXPECT_EQ(joined(walk(table("LOG"))), "4 2 1 3 ");
    table("LOG").setOrder("ND");
    EXPECT_EQ(joined(walk(table("LOG"))), "3 1 2 4 ");
    closeAllTables();
    EXPECT_EQ(test::readFile(path)[14], 0) << "the completed update is no longer announced";

    // The same index without the flag: made so by something else.
    tableBytes[14] = 0;
    test::writeFile(path, tableBytes);
    test::writeFile(dir.file("log.cdx"), indexBefore);
    useTable(path, "LOG");
    Table& t = table("LOG");
    EXPECT_EQ(joined(walk(t)), "2 1 3 ") << "the stored order";
    try {
        t.seek(Value(3));
        ADD_FAILURE() << "sought in an index that does not match the table";
    } catch (const RuntimeError& e) {
        EXPECT_NE(toUtf8(e.description()).find("no corresponde a la tabla"), std::string::npos) << toUtf8(e.description());
        EXPECT_EQ(e.operation(), "N");
    }
    EXPECT_THROW(appendRecord("LOG", {{"N", 7}}), RuntimeError);
    t.goTo(1);
    EXPECT_THROW(replaceField("LOG", "N", 8), RuntimeError);
    closeAllTables();
    EXPECT_EQ(test::readFile(path), tableBytes);
    EXPECT_EQ(test::readFile(dir.file("log.cdx")), indexBefore);
}

// An index whose keys were made by other rules than the program's (here: UPPER() under another
// code page than the table now declares) is found out when the table is opened, exclusively or
// not, and left byte for byte as it was; tags whose keys do match stay in use.
TEST_F(Areas, AnIndexWhoseKeysDoNotMatchIsLeftAsItWas) {
    test::TempDir dir;
    const std::string path = dir.file("people.dbf");
    createTable(path, {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}});
    useTable(path, "P");
    for (const char* name : {"Pérez", "Ávila", "Ñandú", "Gómez", "Abad"})
        appendRecord("P", {{"NAME", fromUtf8(name)}, {"AGE", static_cast<int>(std::string(name).size())}});
    table("P").createIndex({{"NAME", "UPPER(NAME)", "", false}, {"AGE", "AGE", "", false}});
    closeAllTables();
    std::string tableBytes = test::readFile(path);
    tableBytes[29] = 0x02;  // now DOS 850: the keys of the accented names would be other bytes
    test::writeFile(path, tableBytes);
    const std::string indexBytes = test::readFile(dir.file("people.cdx"));
    for (OpenMode mode : {OpenMode::Exclusive, OpenMode::Shared}) {
        useTable(path, "P", mode);
        Table& t = table("P");
        EXPECT_NE(t.controllingTag()->error.find("no corresponde"), std::string::npos) << t.controllingTag()->error;
        EXPECT_THROW(TOPFIL("P", "G"), RuntimeError);
        EXPECT_THROW(appendBlank("P"), RuntimeError);
        t.setOrder("AGE");
        EXPECT_TRUE(t.controllingTag()->error.empty());
        EXPECT_TRUE(t.seek(Value(4)));
        closeAllTables();
        EXPECT_EQ(test::readFile(path), tableBytes);
        EXPECT_EQ(test::readFile(dir.file("people.cdx")), indexBytes);
    }
}

// A table in DOS 850: texts go in and out in the program's Windows-1252, the file holds DOS 850
// bytes, UPPER() capitalises the accented letters of that code page, and the keys sort by them.
// An independent reader decodes the table by its code-page byte alone.
TEST_F(Areas, ATableInDos850) {
    test::TempDir dir;
    const std::string path = dir.file("dos.dbf");
    createTable(path, {{"NAME", 'C', 8, 0}});
    std::string bytes = test::readFile(path);
    bytes[29] = 0x02;
    test::writeFile(path, bytes);
    useTable(path, "DOS");
    for (const char* name : {"camión", "zorro", "Ávila", "ñandú", "óscar", "Über"})
        appendRecord("DOS", {{"NAME", fromUtf8(name)}});
    Table& t = table("DOS");
    t.goTo(1);
    EXPECT_EQ(std::string(t.file().rawField(t.record(), 0)), "cami\xA2n  ") << "ó of DOS 850";
    EXPECT_EQ(t.field("NAME").text(), fromUtf8("camión  "));
    t.createIndex({{"NAME", "UPPER(NAME)", "", false}});
    t.goTo(1);
    EXPECT_EQ(t.storedKey(), std::string("CAMI\xE0N  ")) << "Ó of DOS 850";
    EXPECT_EQ(t.keyValue().text(), fromUtf8("CAMIÓN  "));
    // DOS 850 byte order: C, Z, Ü (9A), Ñ (A5), Á (B5), Ó (E0).
    EXPECT_EQ(joined(walk(t)), "1 2 6 4 3 5 ");
    for (const char* key : {"CAMIÓN", "ÑANDÚ", "ÓSCAR", "ÜBER", "ÁV"}) {
        EXPECT_TRUE(t.seek(Value(fromUtf8(key)))) << key;
        EXPECT_EQ(upperLatin1(t.field("NAME").text()).substr(0, std::string(fromUtf8(key)).size()), fromUtf8(key)) << key;
    }
    closeAllTables();
    if (test::run("/usr/bin/python3", {"-c", "import dbfread"}).status != 0) return;
    const test::ProcessResult r = test::run(
        "/usr/bin/python3",
        {"-c", "import sys, dbfread\nprint('|'.join(r['NAME'] for r in dbfread.DBF(sys.argv[1], char_decode_errors='strict')))",
         path});
    EXPECT_EQ(r.out, "camión|zorro|Ávila|ñandú|óscar|Über\n") << r.err;
}

// A code page the program does not know: texts pass as they are, and an expression that needs
// the case rules is refused with a clear error.
TEST_F(Areas, AnUnknownCodePageRefusesUpper) {
    test::TempDir dir;
    const std::string path = dir.file("ru.dbf");
    createTable(path, {{"NAME", 'C', 6, 0}});
    std::string bytes = test::readFile(path);
    bytes[29] = 0x26;  // DOS 866
    test::writeFile(path, bytes);
    useTable(path, "RU");
    appendRecord("RU", {{"NAME", std::string("\xA0\xAB\xA5")}});
    try {
        table("RU").createIndex({{"NAME", "UPPER(NAME)", "", false}});
        ADD_FAILURE() << "UPPER under an unknown code page";
    } catch (const RuntimeError& e) {
        EXPECT_NE(toUtf8(e.description()).find("Página de códigos"), std::string::npos) << toUtf8(e.description());
    }
    table("RU").createIndex({{"NAME", "NAME", "", false}});
    EXPECT_TRUE(table("RU").seek(Value(std::string("\xA0\xAB"))));
    EXPECT_EQ(table("RU").field("NAME").text(), std::string("\xA0\xAB\xA5   "));
}

// Stored date keys that are no day of the calendar (a damaged key, a NaN) read as no date.
TEST_F(Areas, DateKeysOutsideTheCalendarAreTheEmptyDate) {
    test::TempDir dir;
    createTable(dir.file("d.dbf"), {{"D", 'D', 8, 0}});
    useTable(dir.file("d.dbf"), "D");
    table("D").createIndex({{"D", "D", "", false}});
    const CdxTag& tag = *table("D").controllingTag();
    const struct {
        const char* what;
        std::string key;
        Date date;
    } cases[] = {
        {"1 January 1999", std::string("\xC1\x42\xB3\x76\0\0\0\0", 8), Date::fromYmd(1999, 1, 1)},
        {"the empty date's 0", std::string("\x80\0\0\0\0\0\0\0", 8), Date()},
        {"a NaN", std::string("\xFF\xF8\0\0\0\0\0\0", 8), Date()},
        {"an infinity", std::string("\xFF\xF0\0\0\0\0\0\0", 8), Date()},
        {"beyond year 9999", std::string("\xC3\x30\0\0\0\0\0\0", 8), Date()},
        {"a negative day", std::string("\x3F\xEF\xFF\xFF\xFF\xFF\xFF\xFF", 8), Date()},
    };
    for (const auto& c : cases) EXPECT_EQ(DTOS(table("D").index()->keyValue(tag, c.key).date()), DTOS(c.date)) << c.what;
}

// STR() in a key: one argument gives 10 characters and no decimals, whatever the field's width;
// two and three arguments as given.
TEST_F(Areas, StrKeysFollowTheXbaseWidths) {
    test::TempDir dir;
    const std::string path = dir.file("n.dbf");
    createTable(path, {{"AGE", 'N', 3, 0}, {"PRICE", 'N', 8, 2}});
    useTable(path, "N");
    appendRecord("N", {{"AGE", 30}, {"PRICE", Number::literal(12.5, 2)}});
    appendRecord("N", {{"AGE", 7}, {"PRICE", Number::literal(-3.25, 2)}});
    const struct {
        const char* key;
        int length;
        const char* first;  // the stored key of record 1
    } cases[] = {
        {"STR(AGE)", 10, "        30"},          {"STR(PRICE)", 10, "        13"},
        {"STR(AGE,3)", 3, " 30"},                {"STR(PRICE,8,2)", 8, "   12.50"},
        {"STR(AGE)+STR(PRICE)", 20, "        30        13"},
    };
    Table& t = table("N");
    for (const auto& c : cases) {
        t.createIndex({{"K", c.key, "", false}});
        EXPECT_EQ(t.controllingTag()->keyLength, c.length) << c.key;
        t.goTo(1);
        EXPECT_EQ(t.storedKey(), std::string(c.first)) << c.key;
        EXPECT_EQ(t.keyValue().text(), c.first) << c.key;
        EXPECT_TRUE(t.seek(Value(std::string(c.first)))) << c.key;
        EXPECT_EQ(t.recno(), 1u) << c.key;
    }
    t.createIndex({{"K", "STR(PRICE)", "", false}});
    t.goTo(2);
    EXPECT_EQ(t.storedKey(), std::string("        -3")) << "rounded half away from zero: -3.25 gives -3";
}

TEST_F(Areas, ExpressionsOutsideTheLanguageAreRuntimeErrors) {
    test::TempDir dir;
    const std::string path = dir.file("t.dbf");
    createTable(path, {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"D", 'D', 8, 0}});
    useTable(path, "T");
    appendBlank("T");
    for (const char* expr : {"TRIM(NAME)", "NAME = 'A'", "NOPE", "SUBSTR(NAME)", "UPPER(AGE)", "DTOS(NAME)",
                             "NAME + AGE", "LEFT(NAME,", "NAME)", "'abc", "", "STR(D)", "NAME $ 'AB'", "AGE < 18"}) {
        try {
            table("T").createIndex({{"BAD", expr, "", false}});
            ADD_FAILURE() << expr << ": accepted";
        } catch (const RuntimeError& e) {
            EXPECT_FALSE(e.description().empty()) << expr;
        }
    }
    EXPECT_FALSE(fileExistsHere(dir.file("t.cdx")));
    for (const char* expr : {"UPPER(NAME)+STR(AGE,3)", "DTOS(D)+LEFT(NAME,2)", "t.name", "T->AGE", "SUBSTR(NAME,2,3)",
                             "STR(AGE)", "STR(AGE,5,2)+'x'", "(NAME)"}) {
        EXPECT_NO_THROW(table("T").createIndex({{"OK", expr, "", false}})) << expr;
    }
    EXPECT_NO_THROW(table("T").createIndex({{"OK", "NAME", ".NOT.DELETED() .AND. !DELETED()", false}}));
    EXPECT_THROW(table("T").createIndex({{"OK", "NAME", "AGE", false}}), RuntimeError) << "FOR must be logical";
    EXPECT_THROW(table("T").createIndex({{"1BAD", "NAME", "", false}}), RuntimeError) << "tag name";
}

// A tag header holds the key expression and the FOR expression, each with its zero byte, in 512
// bytes. Longer ones are refused before anything is written: the table keeps its index, both
// files byte for byte as they were; up to the limit they are written and read back whole.
TEST_F(Areas, ExpressionsLongerThanTheTagHeaderHoldsAreRefused) {
    test::TempDir dir;
    const std::string path = dir.file("t.dbf");
    createTable(path, {{"NAME", 'C', 10, 0}});
    useTable(path, "T");
    for (const char* name : {"Carmen", "Ana", "Bea"}) appendRecord("T", {{"NAME", std::string(name)}});
    table("T").createIndex({{"NAME", "NAME", "", false}});
    const std::string tableBytes = test::readFile(path), indexBytes = test::readFile(dir.file("t.cdx"));
    // Texts of the length asked for: a key of the name's 10 characters, a FOR that is always true.
    const auto key = [](std::size_t length) { return "LEFT(NAME+\"" + std::string(length - 16, 'x') + "\",10)"; };
    const auto condition = [](std::size_t length) { return ".T." + std::string(length - 12, ' ') + ".AND. .T."; };
    const struct {
        const char* what;
        std::string key, condition;
    } refused[] = {
        {"a key of 600", key(600), ""},
        {"a key of 511 (its zero byte and the FOR's do not fit)", key(511), ""},
        {"a FOR of 508 after a key of 4", "NAME", condition(508)},
        {"each fits, both do not", key(300), condition(211)},
        {"one byte over", key(255), condition(256)},
    };
    for (const auto& c : refused) {
        try {
            table("T").createIndex({{"NAME", "NAME", "", false}, {"LONG", c.key, c.condition, false}});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(toUtf8(e.description()),
                      "Expresión de índice demasiado larga: la clave y la condición FOR ocupan más de 510 caracteres")
                << c.what;
        }
        EXPECT_TRUE(test::readFile(path) == tableBytes) << c.what << ": the table untouched";
        EXPECT_TRUE(test::readFile(dir.file("t.cdx")) == indexBytes) << c.what << ": the index untouched";
        ASSERT_NE(table("T").index(), nullptr) << c.what << ": the table keeps its index";
        EXPECT_TRUE(table("T").seek(Value("Bea"))) << c.what;
        EXPECT_EQ(table("T").recno(), 3u) << c.what;
    }

    // 510 characters of both: the limit, written and read back whole.
    table("T").createIndex({{"LONG", key(255), condition(255), false}});
    closeArea("T");
    useTable(path, "T");
    const CdxTag& tag = table("T").index()->tag(0);
    EXPECT_EQ(tag.keyText, key(255));
    EXPECT_EQ(tag.forText, condition(255));
    EXPECT_TRUE(tag.error.empty()) << tag.error;
    table("T").goTop();
    EXPECT_EQ(table("T").field("NAME").text(), "Ana       ");
}

// Index files that are not what they claim to be end in a clear run-time error, never a crash,
// a hang or a wrong walk.
TEST_F(Areas, DamagedIndexFilesAreRuntimeErrors) {
    test::TempDir dir;
    const std::string path = dir.file("t.dbf");
    createTable(path, {{"NAME", 'C', 10, 0}});
    useTable(path, "T");
    table("T").setDurable(false);
    for (int i = 0; i < 400; ++i) {
        appendBlank("T");
        replaceField("T", "NAME", "n" + std::to_string(i * 7919 % 400));
    }
    table("T").createIndex({{"NAME", "NAME", "", false}, {"UP", "UPPER(NAME)", "", false}});
    closeAllTables();
    const std::string good = test::readFile(dir.file("t.cdx"));
    std::mt19937 random(7);
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        std::string bad = good;
        if (round == 0) bad.resize(600);
        else if (round == 1) bad.clear();
        else {
            const int flips = std::uniform_int_distribution<int>(1, 8)(random);
            for (int k = 0; k < flips; ++k)
                bad[std::uniform_int_distribution<std::size_t>(0, bad.size() - 1)(random)] =
                    static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        test::writeFile(dir.file("t.cdx"), bad);
        try {
            useTable(path, "T", OpenMode::Shared);
            Table& t = table("T");
            for (int order = 1; order <= 2; ++order) {
                t.setOrder(order);
                int steps = 0;
                for (t.goTop(); !t.eof() && steps < 1000; t.skip()) ++steps;
                for (t.goBottom(); !t.bof() && steps < 2000; t.skip(-1)) ++steps;
                t.seek(Value("n2"), true);
            }
        } catch (const RuntimeError&) {
            ++refused;
        }
        closeAllTables();
    }
    EXPECT_GT(refused, 2) << "cut and empty files at least";
}

}  // namespace
}  // namespace zentrav
