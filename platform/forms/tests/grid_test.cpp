/*
 * Tests the data grid through its model: what cells show, which edits are taken and where a
 * refusal goes. The first tests run on rows in memory; those on TableGrid use a table file in a
 * temporary folder, and where writing matters they open it again to see what was stored. Two
 * channels are kept apart: a value or rule that is refused is told in a message, recorded by ui,
 * while a failure in the table or its lock reaches the error handler and is collected in errors.
 */
#include "platform/forms/data_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/forms/error_boundary.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/report/table_dataset.h"
#include "tests/support/temp_dir.h"

namespace korvex::forms {
namespace {

using report::ColumnType;
using report::Value;

// One row with a column of each type. A number is its unscaled value and its decimals, so {150, 2}
// is 1.50; a date is yyyymmdd.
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
    // Names are matched without regard to case, so CLISAL finds clisal, and an empty title falls
    // back on the field's name.
    grid.setDataset(&d, {{"CLISAL", "Saldo"}, {"clifec", ""}});
    DatasetModel* m = grid.datasetModel();
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Saldo");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "clifec");
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "1.50");
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), "05/01/2024");
    // Views ask flags() before they open an editor, but setData() can be called directly, so it
    // has to refuse as well.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, 0), "2.00", Qt::EditRole));
    // A column the data set does not have throws instead of showing up empty.
    EXPECT_THROW(grid.setDataset(&d, {{"clinom", ""}}), std::invalid_argument);
}

// For a refused edit, shown is the value customers() put there, which proves the cell was left
// alone.
struct Edit {
    int column;
    const char* typed;
    bool accepted;
    const char* shown;  // what the cell shows afterwards
};

TEST(DataGrid, AnEditableGridRefusesValuesThatDoNotFitTheirField) {
    // The text field is 4 wide, so five characters are refused. The number is 8 wide with 2
    // decimals: 12.5 is padded to 12.50, 1.234 has a decimal too many, and 123456.78 takes 9
    // characters with its point. A date with only its slashes is the empty date and is accepted.
    // Logicals show as S or N, and a small n is taken too.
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
        // Everything is built anew for each case, so that no accepted value or message carries
        // over into the next.
        ScriptedInteraction ui;
        ScopedInteraction installed(ui);
        auto d = customers();
        DataGrid grid;
        grid.setEditableDataset(&d);
        DatasetModel* m = grid.datasetModel();
        QSignalSpy refused(m, &DatasetModel::refused);
        QModelIndex i = m->index(0, c.column);
        EXPECT_EQ(m->setData(i, QString::fromUtf8(c.typed), Qt::EditRole), c.accepted) << c.typed;
        EXPECT_EQ(refused.count(), c.accepted ? 0 : 1) << c.typed;
        EXPECT_EQ(m->data(i, Qt::DisplayRole).toString(), QString::fromUtf8(c.shown)) << c.typed;
        // The operator is told why, in the system's message box.
        ASSERT_EQ(ui.shown().size(), c.accepted ? 0u : 1u) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(ui.shown()[0].title, "MENSAJE DEL SISTEMA");
            // The refused signal and the message box carry the same text.
            EXPECT_EQ(ui.shown()[0].text, refused.at(0).at(0).toString());
        }
    }
}

// A stock table with one deleted record between two live ones.
class TableGrid : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table::create(path, {{"STOCOD", table::FieldType::Character, 7, 0},
                                    {"STONOM", table::FieldType::Character, 12, 0},
                                    {"STOPRE", table::FieldType::Numeric, 9, 2}});
        table::Table t = table::Table::open(path);
        const char* names[] = {"ASPIRINA", "BORRADO", "IBUPROFENO"};
        // Record numbers start at 1, so record i + 1 gets code 000100i and a price of 10.50 plus i
        // cents: 10.50, 10.51 and 10.52.
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setString("STOCOD", "000100" + std::to_string(i));
            t.setString("STONOM", names[i]);
            t.setDecimal("STOPRE", table::Decimal(1050 + i, 2));
        }
        // Deleting only marks record 2: it keeps its number and data, so IBUPROFENO stays record 3
        // and the mark can be taken back later.
        t.goTo(2);
        t.deleteRecord();
        // The handler captures this, so TearDown() has to put the earlier one back before the
        // fixture is destroyed.
        beforeHandler = setErrorHandler([this](const std::string& where, const std::exception& e) {
            errors.push_back(where + ": " + e.what());
        });
    }
    void TearDown() override { setErrorHandler(beforeHandler); }
    // Opens the file afresh, so that the value is the stored one and not what the table under test
    // holds in memory.
    table::Decimal storedPrice(std::uint32_t recno) {
        table::Table t = table::Table::open(path);
        t.goTo(recno);
        return t.getDecimal("STOPRE");
    }

    // The order of these members matters: path is built from dir and installed from ui.
    // Destruction runs backwards, so the interaction is taken out before ui goes.
    korvex::testing::TempDir dir;
    std::filesystem::path path = dir / "STOCK.DBF";
    ScriptedInteraction ui;
    ScopedInteraction installed{ui};
    ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(TableGrid, AReadOnlyGridShowsASelection) {
    table::Table t = table::Table::open(path);
    report::ResultDataset rows(table::selectFrom(t, {}, {"STONOM", "STOPRE"}));
    DataGrid grid;
    grid.setDataset(&rows);
    DatasetModel* m = grid.datasetModel();
    // Three records give two rows because the selection passes over the deleted one; row 1 is
    // therefore record 3, priced 10.52.
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), "IBUPROFENO");
    EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), "10.52");
    EXPECT_FALSE(m->setData(m->index(1, 1), "1.00", Qt::EditRole));
}

TEST_F(TableGrid, AnAcceptedEditIsWrittenToTheTableAtOnce) {
    table::Table t = table::Table::open(path);
    report::TableDataset rows(t);
    DataGrid grid;
    // The true makes STOCOD read-only; STOPRE leaves it out and can be edited.
    grid.setEditableDataset(&rows, {{"STOCOD", "", true}, {"STOPRE", "Precio"}});
    DatasetModel* m = grid.datasetModel();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(m->index(1, 1), "12.5", Qt::EditRole));
    // Row 1 has to be traced back to record 3. Counting rows as records would have written over
    // record 2.
    EXPECT_EQ(storedPrice(3), table::Decimal(1250, 2));
    EXPECT_EQ(storedPrice(2), table::Decimal(1051, 2));  // the deleted record is not row 1
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(TableGrid, ARefusedLockWritesNothingAndIsReported) {
    table::Table t = table::Table::open(path);
    int asked = 0;
    // Called when the lock is refused. Returning false gives up, so asked ends at 1; true would
    // mean trying again.
    t.setLockWait(table::LockWait::withPrompt([&] {
        ++asked;
        return false;  // Esc: give up
    }));
    report::TableDataset rows(t);
    DataGrid grid;
    grid.setEditableDataset(&rows);
    DatasetModel* m = grid.datasetModel();
    // A second handle on the same file plays another station and holds record 1, the one behind
    // row 0.
    table::Table other = table::Table::open(path);
    ASSERT_TRUE(other.lockRecord(1));
    // With no columns named, the fields come in the table's order, so column 2 is STOPRE.
    EXPECT_FALSE(m->setData(m->index(0, 2), "99.99", Qt::EditRole));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("grid.STOPRE: "));
    EXPECT_EQ(storedPrice(1), table::Decimal(1050, 2));
    // The cell shows the stored price again, not the 99.99 that could not be written.
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "10.50");
}

TEST_F(TableGrid, AValueThatDoesNotFitTheFieldIsRefusedWithAMessage) {
    table::Table t = table::Table::open(path);
    report::TableDataset rows(t);
    DataGrid grid;
    grid.setEditableDataset(&rows);
    DatasetModel* m = grid.datasetModel();
    // 22 characters for a field of 12, then 10 for a number 9 wide: both are stopped before the
    // table is asked to write.
    EXPECT_FALSE(m->setData(m->index(0, 1), "ACIDO ACETILSALICILICO", Qt::EditRole));
    EXPECT_FALSE(m->setData(m->index(0, 2), "1234567.00", Qt::EditRole));
    // Fits the width but not the code page: the table refuses it, nothing is replaced.
    EXPECT_FALSE(m->setData(m->index(0, 1), QStringLiteral("中"), Qt::EditRole));
    // The two values that are too long are told to the operator. The third passes the width check
    // and fails inside the table, so it goes to the error handler instead.
    EXPECT_EQ(ui.shown(Shown::Kind::Message).size(), 2u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("code page"));
    table::Table check = table::Table::open(path);
    check.goTo(1);
    // Character fields come back padded to their width: 8 letters and 4 blanks make 12.
    EXPECT_EQ(check.getString("STONOM"), "ASPIRINA    ");
    EXPECT_EQ(check.getDecimal("STOPRE"), table::Decimal(1050, 2));
}

// The deletion mark as a check box, the only cell that can be changed.
TEST_F(TableGrid, TheDeletionMarkIsACheckBoxThatRecallsAndDeletes) {
    table::Table t = table::Table::open(path);
    // Deleted records are passed over by default, and the filter below, which keeps only those,
    // would find none.
    t.setShowDeleted(true);
    report::TableDataset rows(t, report::TableDataset::Mark::Shown,
                              [](const table::Record& r) { return r.isDeleted(); });
    DataGrid grid;
    grid.setEditableDataset(&rows, {{std::string(report::kDeletionMark), "Borrado"},
                                    {"STOCOD", "", true},
                                    {"STONOM", "", true}});
    DatasetModel* m = grid.datasetModel();
    ASSERT_EQ(m->rowCount(), 1);
    const QModelIndex mark = m->index(0, 0);
    EXPECT_TRUE(m->flags(mark) & Qt::ItemIsUserCheckable);
    // A check box is changed through CheckStateRole and needs no editor, so the mark is checkable
    // without being editable.
    EXPECT_FALSE(m->flags(mark) & Qt::ItemIsEditable);
    EXPECT_EQ(m->data(mark, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(m->data(mark, Qt::DisplayRole).isNull());
    EXPECT_FALSE(m->flags(m->index(0, 1)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    EXPECT_FALSE(m->setData(m->index(0, 2), "OTRO", Qt::EditRole));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "BORRADO");

    // The space bar on the mark, as the operator clears it.
    grid.show();
    // The grid sends the key to its current cell, so the mark has to be current first.
    grid.setCurrentIndex(mark);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QTest::keyClick(&grid, Qt::Key_Space);
    // One press has to change the cell once; a second toggle would leave the record deleted.
    EXPECT_EQ(changed.count(), 1);
    table::Table check = table::Table::open(path);
    check.goTo(2);
    EXPECT_FALSE(check.isDeleted());
    // The row is still there although its record no longer meets the filter, so the mark can be
    // set again below.
    EXPECT_EQ(m->data(mark, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    ASSERT_TRUE(m->setData(mark, Qt::Checked, Qt::CheckStateRole));
    // check still holds record 2 as read before, so it has to read it again to see the new mark.
    check.refresh();
    EXPECT_TRUE(check.isDeleted());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(TableGrid, AMarkTheFormsRuleRefusesIsToldNotLogged) {
    table::Table t = table::Table::open(path);
    t.setShowDeleted(true);
    report::TableDataset rows(t, report::TableDataset::Mark::Shown,
                              [](const table::Record& r) { return r.isDeleted(); });
    // The rule refuses by throwing WriteRefused. Its text reaches the operator word for word and
    // the error handler is not called, unlike with a refused lock.
    rows.setMarkCheck([](const table::Record&, bool) {
        throw report::WriteRefused("NO SE RECUPERA: EL CODIGO 0001002 LO TIENE OTRO");
    });
    DataGrid grid;
    grid.setEditableDataset(&rows);
    DatasetModel* m = grid.datasetModel();
    // With no columns named and the mark shown, the mark is column 0.
    EXPECT_FALSE(m->setData(m->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(ui.shown(Shown::Kind::Message).size(), 1u);
    EXPECT_EQ(ui.shown()[0].text, "NO SE RECUPERA: EL CODIGO 0001002 LO TIENE OTRO");
    // The refused recall leaves the box checked, in step with the record.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

}  // namespace
}  // namespace korvex::forms
