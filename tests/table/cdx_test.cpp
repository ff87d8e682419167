// Compound index files: the reader against files made by other programs (every expected order of
// the fixtures), and our own indexes written, updated by appends and assignments, and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/error.h"
#include "core/text.h"
#include "json_lite.h"
#include "support/tempdir.h"
#include "table/cdx.h"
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

using FixtureIndexes = Areas;

TEST_F(FixtureIndexes, ReaderReproducesEveryExpectedOrder) {
    const std::string json = test::readFile(kFixtures + "expected_order.json");
    if (json.empty()) GTEST_SKIP() << "the fixtures are not there: " << kFixtures;
    const test::Json expected = test::Json::parse(json);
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
}

}  // namespace
}  // namespace zentrav
