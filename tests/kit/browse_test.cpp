// SPDX-License-Identifier: GPL-3.0-or-later
// The browse control over a real table: one row per record in record order, deleted records left
// out unless the caller says there are none, columns cut from each record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/text.h"
#include "kit/browse.h"
#include "support/tempdir.h"
#include "table/table.h"
#include "table/workarea.h"

namespace zentrav {
namespace {

TEST(Browse, ShowsTheRecordsInRecordOrderWithTheirColumns) {
    test::TempDir dir;
    createTable(dir.file("nombres.dbf"), {{"NOMBRE", 'C', 12, 0}});
    useTable(dir.file("nombres.dbf"), "NOMBRES");
    Table& t = table("NOMBRES");
    for (const char* name : {"Ana", "Borrado", "Carmen", "Dolores"}) {
        t.appendBlank();
        t.replace("NOMBRE", std::string(name));
    }
    t.commit();  // the last appended record goes to the file, where the browse control reads
    // The second record marked as deleted, as another program would leave it.
    std::string record;
    ASSERT_TRUE(t.file().readRecord(2, record));
    record[0] = '*';
    t.file().writeRecord(2, record);

    const int field = t.file().fieldIndex("NOMBRE");
    const std::vector<BrowseColumn> columns = {
        {[field](const DbfFile& f, const std::string& r) { return ALLTRIM(f.rawField(r, field)); }, 12},
        {[field](const DbfFile& f, const std::string& r) { return SUBSTR(f.rawField(r, field), 2, 2); }, 2},
    };
    const struct {
        const char* name;
        BrowseRows rows;
        std::vector<std::string> firstColumn;
        std::vector<std::uint32_t> recnos;
    } cases[] = {
        {"deleted records left out", BrowseRows::Visible, {"Ana", "Carmen", "Dolores"}, {1, 3, 4}},
        {"every record", BrowseRows::All, {"Ana", "Borrado", "Carmen", "Dolores"}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Browse list(t, columns, QFont(), c.rows);
        const BrowseModel* model = list.browseModel();
        ASSERT_EQ(model->rowCount(), static_cast<int>(c.firstColumn.size()));
        EXPECT_EQ(model->columnCount(), 2);
        for (int r = 0; r < model->rowCount(); ++r) {
            EXPECT_EQ(model->text(r, 0), c.firstColumn[static_cast<std::size_t>(r)]) << "row " << r;
            EXPECT_EQ(model->text(r, 1), c.firstColumn[static_cast<std::size_t>(r)].substr(1, 2)) << "row " << r;
            EXPECT_EQ(model->recnoOf(r), c.recnos[static_cast<std::size_t>(r)]) << "row " << r;
            EXPECT_EQ(model->data(model->index(r, 0)).toString().toStdString(), c.firstColumn[static_cast<std::size_t>(r)]);
        }
        EXPECT_EQ(list.currentIndex().row(), 0) << "the list opens on the first record";
    }
    closeAllTables();
}

}  // namespace
}  // namespace zentrav
