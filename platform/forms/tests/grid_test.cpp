#include "platform/forms/data_grid.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace korvex::forms {
namespace {

using report::ColumnType;
using report::Value;

report::MemoryDataset customers() {
    report::MemoryDataset d({{"clicod", ColumnType::Text, 4, 0},
                             {"clisal", ColumnType::Number, 8, 2},
                             {"clifec", ColumnType::Date, 8, 0},
                             {"cliact", ColumnType::Logical, 1, 0}});
    d.addRow({Value::text("0001"), Value::number({150, 2}), Value::date({"20240105"}),
              Value::logical(true)});
    return d;
}

TEST(DataGrid, AReadOnlyGridShowsTheFieldsAsTheListingsPrintThem) {
    auto d = customers();
    DataGrid grid;
    grid.setDataset(&d, {{"CLISAL", "Saldo"}, {"clifec", ""}});
    DatasetModel* m = grid.datasetModel();
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Saldo");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "clifec");
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "1.50");
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), "05/01/2024");
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, 0), "2.00", Qt::EditRole));
    EXPECT_THROW(grid.setDataset(&d, {{"clinom", ""}}), std::invalid_argument);
}

struct Edit {
    int column;
    const char* typed;
    bool accepted;
    const char* shown;  // what the cell shows afterwards
};

TEST(DataGrid, AnEditableGridRefusesValuesThatDoNotFitTheirField) {
    const Edit cases[] = {
        {0, "0002", true, "0002"},
        {0, "00003", false, "0001"},
        {1, "12.5", true, "12.50"},
        {1, "1.234", false, "1.50"},
        {1, "123456.78", false, "1.50"},
        {1, "abc", false, "1.50"},
        {2, "29/02/2024", true, "29/02/2024"},
        {2, "31/02/2024", false, "05/01/2024"},
        {2, "  /  /    ", true, ""},
        {3, "n", true, "N"},
        {3, "x", false, "S"},
    };
    for (const Edit& c : cases) {
        auto d = customers();
        DataGrid grid;
        grid.setEditableDataset(&d);
        DatasetModel* m = grid.datasetModel();
        QSignalSpy refused(m, &DatasetModel::refused);
        QModelIndex i = m->index(0, c.column);
        EXPECT_EQ(m->setData(i, QString::fromUtf8(c.typed), Qt::EditRole), c.accepted) << c.typed;
        EXPECT_EQ(refused.count(), c.accepted ? 0 : 1) << c.typed;
        EXPECT_EQ(m->data(i, Qt::DisplayRole).toString(), QString::fromUtf8(c.shown)) << c.typed;
    }
}

}  // namespace
}  // namespace korvex::forms
