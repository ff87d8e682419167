// SPDX-License-Identifier: GPL-3.0-or-later
// Work areas, the record pointer (end-of-table, begin-of-table, skips, deleted records), seeks,
// zap and text import, and the scope functions TOPFIL, BOTFIL, SKIPFIL and ULTIMA, on tables and
// indexes of our own making and on the fixtures.
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/text.h"
#include "support/tempdir.h"
#include "table/scope.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

// The people table: UPPER(NAME) orders ALBA(2) ALBA(5) GARCÍA(3) GÓMEZ(4) PÉREZ(1) ZÚÑIGA(6);
// AGE orders 19(5) 25(2) 30(1) 30(3) 30(6) 41(4); BORN orders 5 3 6 2 1 4.
struct People : ::testing::Test {
    void SetUp() override {
        path = dir.file("people.dbf");
        createTable(path, {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0}});
        useTable(path, "P");
        const struct {
            const char* name;
            int age;
            Date born;
        } rows[] = {{"Pérez", 30, Date::fromYmd(2008, 12, 31)}, {"Alba", 25, Date::fromYmd(2001, 5, 1)},
                    {"García", 30, Date::fromYmd(1999, 1, 1)}, {"Gómez", 41, Date::fromYmd(2008, 12, 31)},
                    {"Alba", 19, Date::fromYmd(1990, 7, 15)}, {"Zúñiga", 30, Date::fromYmd(2000, 2, 29)}};
        for (const auto& r : rows) {
            appendBlank("P");
            replaceField("P", "NAME", fromUtf8(r.name));
            replaceField("P", "AGE", r.age);
            replaceField("P", "BORN", r.born);
        }
        table("P").createIndex({{"NAME", "UPPER(NAME)", "", false}, {"AGE", "AGE", "", false}, {"BORN", "BORN", "", false}});
    }
    void TearDown() override { closeAllTables(); }
    test::TempDir dir;
    std::string path;
};

// Where the pointer is: a record number, or "eof" / "bof" flags after it.
std::string where(const Table& t) {
    return std::to_string(t.recno()) + (t.eof() ? " eof" : "") + (t.bof() ? " bof" : "");
}

TEST_F(People, PointerStatesInIndexAndRecordOrder) {
    Table& t = table("P");
    const struct {
        int order;
        const char* steps;  // t top, b bottom, + skip 1, - skip -1, 0 skip 0, 3 skip 3, 9 skip -9
        const char* after;  // where the pointer is after each step
    } cases[] = {
        {1, "t", "2"},
        {1, "t-", "2 2 bof"},
        {1, "t-0", "2 2 bof 2"},
        {1, "t+++", "2 5 3 4"},
        {1, "b+", "6 7 eof"},
        {1, "b++", "6 7 eof 7 eof"},
        {1, "b+-", "6 7 eof 6"},
        {1, "t9", "2 2 bof"},
        {1, "t3-", "2 4 3"},
        {0, "t++", "1 2 3"},
        {0, "b+-", "6 7 eof 6"},
        {0, "t-", "1 1 bof"},
        {2, "t+++", "5 2 1 3"},
        {3, "b--", "4 1 2"},
    };
    for (const auto& c : cases) {
        t.setOrder(c.order);
        std::string trace;
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 't': t.goTop(); break;
            case 'b': t.goBottom(); break;
            case '+': t.skip(1); break;
            case '-': t.skip(-1); break;
            case '0': t.skip(0); break;
            case '3': t.skip(3); break;
            case '9': t.skip(-9); break;
            }
            trace += (trace.empty() ? "" : " ") + where(t);
        }
        EXPECT_EQ(trace, c.after) << "order " << c.order << ", steps " << c.steps;
    }
    // At end-of-table the record is blank and takes no value.
    t.goBottom();
    t.skip(1);
    EXPECT_EQ(t.field("NAME").text(), std::string(12, ' '));
    replaceField("P", "NAME", "nadie");
    EXPECT_EQ(t.recordCount(), 6u);
}

TEST_F(People, EmptyTableGivesBothEndsOnEveryMove) {
    createTable(dir.file("empty.dbf"), {{"NAME", 'C', 5, 0}});
    useTable(dir.file("empty.dbf"), "E");
    Table& t = table("E");
    t.createIndex({{"NAME", "NAME", "", false}});
    for (int order : {0, 1}) {
        t.setOrder(order);
        t.goTop();
        EXPECT_EQ(where(t), "1 eof bof") << order;
        t.goBottom();
        EXPECT_EQ(where(t), "1 eof bof") << order;
        t.skip(1);
        EXPECT_EQ(where(t), "1 eof") << order;
        t.skip(-1);
        EXPECT_EQ(where(t), "1 eof bof") << order;
        t.skip(0);
        EXPECT_EQ(where(t), "1 eof bof") << order;
        if (order == 1) {
            EXPECT_FALSE(t.seek(Value("A"), true));
            EXPECT_TRUE(t.eof());
        }
    }
}

TEST_F(People, Seeks) {
    Table& t = table("P");
    const struct {
        const char* tag;
        Value value;
        bool soft;
        bool found;
        const char* at;
    } cases[] = {
        {"NAME", "ALBA", false, true, "2"},
        {"NAME", "G", false, true, "3"},
        {"NAME", fromUtf8("GÓ"), false, true, "4"},
        {"NAME", "", false, true, "2"},
        {"NAME", "H", true, false, "1"},
        {"NAME", "H", false, false, "7 eof"},
        {"NAME", "ZZ", true, false, "6"},       // Ú (0xDA) sorts after Z
        {"NAME", fromUtf8("ZÜ"), true, false, "7 eof"},
        {"NAME", "alba", true, false, "7 eof"},  // keys are upper case: lower case sorts after them all
        {"AGE", 30, false, true, "1"},
        {"AGE", 26, true, false, "1"},
        {"AGE", 26, false, false, "7 eof"},
        {"AGE", -5, true, false, "5"},
        {"AGE", 50, true, false, "7 eof"},
        {"BORN", Date::fromYmd(2008, 12, 31), false, true, "1"},
        {"BORN", Date::fromYmd(2002, 1, 1), true, false, "1"},
    };
    for (const auto& c : cases) {
        t.setOrder(c.tag);
        EXPECT_EQ(t.seek(c.value, c.soft), c.found) << c.tag << " " << valueText(c.value);
        EXPECT_EQ(where(t), c.at) << c.tag << " " << valueText(c.value);
    }
    t.setOrder("NAME");
    EXPECT_THROW(t.seek(Value(5)), RuntimeError);
    t.setOrder(0);
    EXPECT_THROW(t.seek(Value("A")), RuntimeError) << "no controlling order";
    EXPECT_THROW(t.setOrder("NOPE"), RuntimeError);
    EXPECT_THROW(t.setOrder(4), RuntimeError);
}

TEST_F(People, KeysStoredAndEvaluated) {
    Table& t = table("P");
    t.setOrder("NAME");
    t.seek(Value("G"));
    EXPECT_EQ(t.indexKey(), "UPPER(NAME)");
    EXPECT_EQ(t.keyValue().text(), fromUtf8("GARCÍA      "));
    EXPECT_EQ(t.storedKey(), fromUtf8("GARCÍA      "));
    t.setOrder("AGE");
    EXPECT_EQ(t.keyValue().number().value(), 30);
    EXPECT_EQ(t.storedKey(), std::string("\xC0\x3E\0\0\0\0\0\0", 8));  // 30.0, sign bit set
    t.setOrder("BORN");
    EXPECT_EQ(t.keyValue().date(), Date::fromYmd(1999, 1, 1));
    // 1 January 1999 is Julian day 2451180.
    EXPECT_EQ(t.index()->keyValue(*t.controllingTag(), *t.storedKey()).date(), Date::fromYmd(1999, 1, 1));
    EXPECT_EQ(*t.storedKey(), std::string("\xC1\x42\xB3\x76\0\0\0\0", 8));
}

TEST_F(People, UltimaGivesTheSuccessor) {
    const struct {
        Value in;
        Value out;
    } cases[] = {
        {"ABC", "ABD"},
        {std::string("AB\xFF"), std::string("AB\0", 3)},
        {"", "\x01"},
        {5, 6},
        {Number::literal(2.5, 1), Number::literal(3.5, 1)},
        {Date::fromYmd(2008, 12, 31), Date::fromYmd(2009, 1, 1)},
        {Date::fromYmd(2008, 2, 28), Date::fromYmd(2008, 2, 29)},
        {Date(), Date::fromYmd(1, 1, 1)},  // the empty date comes before every day
        {true, true},
        {Value(), Value()},
    };
    for (const auto& c : cases) EXPECT_TRUE(ULTIMA(c.in) == c.out) << valueText(c.in) << " gave " << valueText(ULTIMA(c.in));
}

TEST_F(People, TopfilAndBotfil) {
    createTable(dir.file("other.dbf"), {{"X", 'C', 1, 0}});
    useTable(dir.file("other.dbf"), "OTHER");  // selected: the scope functions leave it so
    const struct {
        const char* fn;
        Value scope;
        const char* at;
    } cases[] = {
        {"TOPFIL", "G", "3"},
        {"TOPFIL", "ALBA", "2"},
        {"TOPFIL", "H", "1"},
        {"TOPFIL", fromUtf8("ZÜ"), "7 eof"},  // past every key
        {"BOTFIL", "G", "4"},        // the last record of the scope
        {"BOTFIL", "ALBA", "5"},
        {"BOTFIL", "", "2 bof"},     // ULTIMA("") is CHR(1): its place is the first record
        {"BOTFIL", "H", "4"},        // no key begins with it: the record before its place
        {"BOTFIL", "B", "5"},
        {"BOTFIL", "0", "2 bof"},    // its place is the first record
        {"BOTFIL", "ZZ", "1"},       // "Z[" stands before ZÚÑIGA
        {"BOTFIL", fromUtf8("ZÜ"), "6"},  // the seek ended at end-of-table: the last record
    };
    for (const auto& c : cases) {
        if (std::string(c.fn) == "TOPFIL") TOPFIL("P", c.scope);
        else BOTFIL("P", c.scope);
        EXPECT_EQ(where(table("P")), c.at) << c.fn << " " << valueText(c.scope);
        EXPECT_EQ(aliasOf(selectedArea()), "OTHER") << c.fn << " " << valueText(c.scope);
    }
    TOPFIL(1, "G");  // by work-area number
    EXPECT_EQ(where(table("P")), "3");
    EXPECT_THROW(TOPFIL("OTHER", "G"), RuntimeError) << "no controlling order";
    EXPECT_THROW(TOPFIL("NADA", "G"), RuntimeError) << "alias not open";
}

TEST_F(People, SkipfilStaysInTheScope) {
    const struct {
        const char* what;
        const char* scope;
        int start;  // record to stand on first (0: end-of-table)
        long count;
        long moved;
        const char* at;
    } cases[] = {
        {"count 0", "G", 3, 0, 0, "3"},
        {"off the scope", "G", 2, 1, 0, "2"},
        {"off the scope backward", "G", 1, -1, 0, "1"},
        {"3 with one left", "G", 3, 3, 1, "4"},
        {"1 within", "ALBA", 2, 1, 1, "5"},
        {"last of the scope", "ALBA", 5, 1, 0, "5"},
        {"-1 on the first record", "", 2, -1, 0, "2 bof"},
        {"-5 on the third", "", 3, -5, -2, "2 bof"},
        {"-1 at the scope's start", "G", 3, -1, 0, "3"},
        {"to the last record", "", 1, 5, 1, "6"},
        {"at end-of-table", "", 0, 1, 0, "7 eof"},
    };
    for (const auto& c : cases) {
        Table& t = table("P");
        if (c.start == 0) {
            t.goBottom();
            t.skip(1);
        } else {
            t.goTo(static_cast<std::uint32_t>(c.start));
        }
        EXPECT_EQ(SKIPFIL("P", c.scope, c.count), c.moved) << c.what;
        EXPECT_EQ(where(t), c.at) << c.what;
    }
    table("P").goTo(2);
    EXPECT_EQ(SKIPFIL("P", "ALBA"), 1) << "a missing count is 1";
    EXPECT_EQ(table("P").recno(), 5u);
}

TEST_F(People, SkipfilOnAnEmptyTable) {
    createTable(dir.file("empty.dbf"), {{"NAME", 'C', 5, 0}});
    useTable(dir.file("empty.dbf"), "E");
    table("E").createIndex({{"NAME", "NAME", "", false}});
    EXPECT_EQ(SKIPFIL("E", "", 1), 0);
    EXPECT_EQ(SKIPFIL("E", "A", -3), 0);
    EXPECT_TRUE(table("E").eof());
}

TEST_F(People, ZapAndImportText) {
    Table& t = table("P");
    zapTable("P");
    EXPECT_EQ(t.recordCount(), 0u);
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(test::readFile(path).size(), 32u + 3 * 32 + 2 + 1);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"empty file", "", {}},
        {"end mark only", "\x1A", {}},
        {"one line without end", "Ana", {"Ana"}},
        {"one line with end", "Ana\r\n", {"Ana"}},
        {"empty line", "\r\n", {""}},
        {"end mark at the end", "Ana\r\nBea\r\n\x1A", {"Ana", "Bea"}},
        {"end mark not at the end", "Ana\x1A\r\nBea", {"Ana\x1A", "Bea"}},
        {"long line cut, fields filled in order", "Carlos Sainz 45xx19940323\r\n", {"Carlos Sainz"}},
        {"lone LF", "Ana\nBea", {"Ana", "Bea"}},
        {"lone CR stays in the line", "Ana\rBea", {"Ana\rBea"}},
        {"last line empty after end", "Ana\r\n\r\n", {"Ana", ""}},
    };
    for (const auto& c : cases) {
        zapTable("P");
        test::writeFile(dir.file("in.txt"), c.text);
        EXPECT_EQ(importText("P", dir.file("in.txt")), c.names.size()) << c.what;
        t.setOrder(0);
        std::vector<std::string> got;
        for (t.goTop(); !t.eof(); t.skip()) got.push_back(RTRIM(t.field("NAME").text()));
        EXPECT_EQ(got, c.names) << c.what;
    }
    // The long line's characters went on into the next fields: AGE " 45", BORN "19940323"... cut.
    zapTable("P");
    test::writeFile(dir.file("in.txt"), "Carlos Sainz 4519940323\r\n");
    importText("P", dir.file("in.txt"));
    t.goTop();
    EXPECT_EQ(t.field("AGE").number().value(), 45);
    EXPECT_EQ(t.field("BORN").date(), Date::fromYmd(1994, 3, 23));
    // The index follows the import.
    t.setOrder("NAME");
    EXPECT_TRUE(t.seek(Value("CARLOS")));
    EXPECT_THROW(importText("P", dir.file("missing.txt")), RuntimeError);
}

TEST_F(People, DeletedRecordsAreInvisibleToEveryMove) {
    closeAllTables();
    // Records 1 (PÉREZ) and 2 (ALBA) marked as deleted, as another program would.
    std::string bytes = test::readFile(path);
    bytes[32 + 3 * 32 + 2] = '*';
    bytes[32 + 3 * 32 + 2 + 24] = '*';
    test::writeFile(path, bytes);
    useTable(path, "P");
    Table& t = table("P");
    const struct {
        int order;
        const char* walk;
    } cases[] = {{0, "3 4 5 6 "}, {1, "5 3 4 6 "}, {2, "5 3 6 4 "}};
    for (const auto& c : cases) {
        t.setOrder(c.order);
        std::string forward, backward;
        for (t.goTop(); !t.eof(); t.skip()) forward += std::to_string(t.recno()) + " ";
        EXPECT_EQ(forward, c.walk) << c.order;
        for (t.goBottom(); !t.bof(); t.skip(-1)) backward = std::to_string(t.recno()) + " " + backward;
        EXPECT_EQ(backward, c.walk) << c.order;
    }
    t.setOrder("NAME");
    EXPECT_TRUE(t.seek(Value("ALBA")));
    EXPECT_EQ(t.recno(), 5u) << "the seek passes over the deleted ALBA";
    EXPECT_FALSE(t.seek(Value("P")));
    EXPECT_TRUE(t.eof());
    t.goTo(1);
    EXPECT_TRUE(t.deleted()) << "a record can still be reached by its number";
}

TEST_F(People, WorkAreaSelection) {
    EXPECT_EQ(selectedArea(), 1);
    createTable(dir.file("b.dbf"), {{"X", 'C', 1, 0}});
    EXPECT_EQ(useTable(dir.file("b.dbf"), "B", OpenMode::Shared), 2);
    EXPECT_EQ(selectedArea(), 2);
    EXPECT_EQ(&table(), &table("B"));
    EXPECT_EQ(selectArea(0), 2);
    EXPECT_EQ(selectedArea(), 3) << "0 selects the lowest free area";
    EXPECT_THROW(table(), RuntimeError) << "nothing open there";
    selectArea("p");
    EXPECT_EQ(&table(), &table(1));
    EXPECT_THROW(zapTable("B"), RuntimeError) << "zap needs exclusive use";
    closeArea(2);
    EXPECT_FALSE(isAliasOpen("B"));
    EXPECT_EQ(selectedArea(), 1);
}

// The empty date as a scope: ULTIMA gives the first day, so BOTFIL ends on the last record whose
// date is empty.
TEST_F(People, ScopeOfTheEmptyDate) {
    appendRecord("P", {{"NAME", "Nadie"}});
    appendRecord("P", {{"NAME", "Nadie 2"}});
    Table& t = table("P");
    t.setOrder("BORN");
    TOPFIL("P", Date());
    EXPECT_EQ(where(t), "7");
    BOTFIL("P", Date());
    EXPECT_EQ(where(t), "8");
    t.goTo(7);
    EXPECT_EQ(SKIPFIL("P", Date(), 5), 1);
    EXPECT_EQ(where(t), "8");
}

// The scope functions in descending tags: the same places as in an ascending order, in the tag's
// own order. UPPER(NAME) descending: ZÚÑIGA(6) PÉREZ(1) GÓMEZ(4) GARCÍA(3) ALBA(5) ALBA(2);
// AGE descending: 41(4) 30(6) 30(3) 30(1) 25(2) 19(5).
TEST_F(People, ScopesInDescendingTags) {
    Table& t = table("P");
    t.createIndex({{"NAMED", "UPPER(NAME)", "", false, true}, {"AGED", "AGE", "", false, true}});
    EXPECT_TRUE(t.descending());
    const struct {
        const char* fn;
        Value scope;
        const char* at;
    } cases[] = {
        {"TOPFIL", "G", "4"},
        {"BOTFIL", "G", "3"},
        {"TOPFIL", "ALBA", "5"},
        {"BOTFIL", "ALBA", "2"},
        {"TOPFIL", "", "6"},
        {"BOTFIL", "", "2"},
        {"TOPFIL", "H", "4"},            // no key begins with it: the first key below it
        {"BOTFIL", "H", "1"},            // the record before its place
        {"TOPFIL", "ZZ", "1"},           // ZÚÑIGA sorts above ZZ
        {"BOTFIL", "ZZ", "6"},
        {"TOPFIL", "0", "7 eof"},        // below every key
        {"BOTFIL", "0", "2"},            // its place is past the end: the last record
        {"BOTFIL", fromUtf8("ZÜ"), "6 bof"},  // its place is the first record
        {"TOPFIL", 30, "6"},
        {"BOTFIL", 30, "1"},
        {"TOPFIL", 26, "2"},
        {"BOTFIL", 26, "1"},
    };
    for (const auto& c : cases) {
        t.setOrder(c.scope.type() == 'N' ? "AGED" : "NAMED");
        if (std::string(c.fn) == "TOPFIL") TOPFIL("P", c.scope);
        else BOTFIL("P", c.scope);
        EXPECT_EQ(where(t), c.at) << c.fn << " " << valueText(c.scope);
    }
    const struct {
        const char* what;
        const char* tag;
        Value scope;
        int start;
        long count;
        long moved;
        const char* at;
    } skips[] = {
        {"3 with one left", "NAMED", "G", 4, 3, 1, "3"},
        {"within", "NAMED", "ALBA", 5, 1, 1, "2"},
        {"back to the scope's start", "NAMED", "G", 3, -5, -1, "4"},
        {"back at the first record", "NAMED", "", 6, -1, 0, "6 bof"},
        {"forward to the last", "NAMED", "", 6, 9, 5, "2"},
        {"equal numbers", "AGED", 30, 6, 5, 2, "1"},
        {"equal numbers back", "AGED", 30, 1, -5, -2, "6"},
    };
    for (const auto& c : skips) {
        t.setOrder(c.tag);
        t.goTo(static_cast<std::uint32_t>(c.start));
        EXPECT_EQ(SKIPFIL("P", c.scope, c.count), c.moved) << c.what;
        EXPECT_EQ(where(t), c.at) << c.what;
    }
    // Appends and assignments keep the descending order.
    appendRecord("P", {{"NAME", "Gil"}, {"AGE", 30}});
    t.goTo(6);
    replaceField("P", "NAME", "Alonso");
    t.setOrder("NAMED");
    std::string order;
    for (t.goTop(); !t.eof(); t.skip()) order += std::to_string(t.recno()) + " ";
    EXPECT_EQ(order, "1 4 7 3 6 5 2 ");
    TOPFIL("P", "G");
    EXPECT_EQ(SKIPFIL("P", "G", 9), 2);
    EXPECT_EQ(where(t), "3");
}

// NULL keys (Visual FoxPro tables with null-able fields) lie outside every scope: on such a
// record SKIPFIL moves nothing and raises nothing, and the scope functions pass them by.
TEST(FixtureScopes, NullKeysAreInNoScope) {
    const std::string fixtures = ZENTRAV_SHARED_DIR "/fixtures/cdx/";
    if (test::readFile(fixtures + "table1.dbf").empty()) FAIL() << "the shared fixtures are not there: " << fixtures;
    // Records 2, 4, 6 and 8 are deleted; CHAR2: 1 Eve, 3 Bob, 5 Charlie, 7 NULL.
    test::TempDir dir;
    for (const char* f : {"table1.dbf", "table1.CDX", "table1.FPT"}) test::writeFile(dir.file(f), test::readFile(fixtures + f));
    useTable(dir.file("table1.dbf"), "T1");
    Table& t = table("T1");
    for (const char* tag : {"CHAR2A", "CHAR2B", "CHAR2C", "CHAR2D"}) {
        t.setOrder(tag);
        EXPECT_TRUE(t.controllingTag()->error.empty()) << tag << ": " << t.controllingTag()->error;
        t.goTop();
        EXPECT_EQ(where(t), "7") << tag << ": the NULL key first";
        EXPECT_EQ(SKIPFIL("T1", "", 1), 0) << tag;
        EXPECT_EQ(SKIPFIL("T1", "Bob", -1), 0) << tag;
        EXPECT_EQ(where(t), "7") << tag;
        TOPFIL("T1", "");
        EXPECT_EQ(where(t), "3") << tag;
        EXPECT_EQ(SKIPFIL("T1", "", 5), 2) << tag;
        EXPECT_EQ(where(t), "1") << tag;
        EXPECT_EQ(SKIPFIL("T1", "", -5), -2) << tag << ": stops before the NULL key";
        EXPECT_EQ(where(t), "3") << tag;
        BOTFIL("T1", "C");
        EXPECT_EQ(where(t), "5") << tag;
    }
    // A NULL assigned and appended enters the index with the other NULL keys.
    t.setOrder("CHAR2A");
    appendRecord("T1", {{"CHAR1", "Zoe"}, {"CHAR2", Value()}});
    appendRecord("T1", {{"CHAR1", "Ana"}, {"CHAR2", "Ana"}});
    std::string order;
    for (t.goTop(); !t.eof(); t.skip()) order += std::to_string(t.recno()) + " ";
    EXPECT_EQ(order, "7 9 10 3 5 1 ");
    t.goTo(9);
    EXPECT_EQ(SKIPFIL("T1", "A", 1), 0);
    closeAllTables();

    // Dates: NULL shipping dates come first in SHIPPEDDAT.
    useTable(fixtures + "orders.dbf", "ORDERS", OpenMode::Shared);
    table("ORDERS").setOrder("SHIPPEDDAT");
    table("ORDERS").goTop();
    EXPECT_EQ(table("ORDERS").recno(), 761u);
    EXPECT_EQ(SKIPFIL("ORDERS", Date::fromYmd(1996, 7, 16), 1), 0);
    EXPECT_EQ(table("ORDERS").recno(), 761u);
    closeAllTables();
}

TEST(FixtureScopes, ScopeFunctionsOnATableMadeElsewhere) {
    const std::string dbf = ZENTRAV_SHARED_DIR "/fixtures/cdx/products.dbf";
    if (test::readFile(dbf).empty()) FAIL() << "the shared fixtures are not there: " << dbf;
    useTable(dbf, "PRODUCTS", OpenMode::Shared);
    Table& t = table("PRODUCTS");
    t.setOrder("PRODUCTNAM");
    // UPPER(productname) beginning with "GU": GUARANÁ FANTÁSTICA (24), GUDBRANDSDALSOST (69),
    // GULA MALACCA (44), GUMBÄR GUMMIBÄRCHEN (26), GUSTAF'S KNÄCKEBRÖD (22).
    TOPFIL("PRODUCTS", "GU");
    EXPECT_EQ(t.recno(), 24u);
    BOTFIL("PRODUCTS", "GU");
    EXPECT_EQ(t.recno(), 22u);
    TOPFIL("PRODUCTS", "GUM");
    EXPECT_EQ(t.keyValue().text().substr(0, 19), fromUtf8("GUMBÄR GUMMIBÄRCHEN"));
    TOPFIL("PRODUCTS", "GU");
    EXPECT_EQ(SKIPFIL("PRODUCTS", "GU", 10), 4);
    EXPECT_EQ(t.recno(), 22u);
    EXPECT_EQ(SKIPFIL("PRODUCTS", "GU", -10), -4);
    EXPECT_EQ(t.recno(), 24u);
    t.setOrder("CATEGORYID");
    TOPFIL("PRODUCTS", 8);
    EXPECT_EQ(t.recno(), 10u);
    BOTFIL("PRODUCTS", 8);
    EXPECT_EQ(t.recno(), 73u);
    closeAllTables();
}

}  // namespace
}  // namespace zentrav
