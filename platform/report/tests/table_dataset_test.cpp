/*
 * Tests how report code reads and writes database tables. ResultDataset serves the rows of a query
 * result, TableDataset works on an open table handle and stores edits through it, and toTable
 * converts a report value to a field's type. The first tests compare values read through
 * ResultDataset with what was put in. The later ones build a small table in a temporary directory,
 * change it through one handle and check the file or its locks through a second one, so a change
 * held only in memory would not pass.
 */
#include "platform/report/table_dataset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/report/paginate.h"
#include "platform/report/tests/sales_table.h"
#include "tests/support/temp_dir.h"

namespace korvex::report {
namespace {

using table::ErrorCode;
using table::FieldDef;
using table::FieldType;
using table::Table;
using table::TableError;
using ::testing::HasSubstr;

// The same variables go into both paginations of the comparison below, so a difference between the
// two documents can only come from where the rows were read.
Variables salesVars() {
    return {
        {"rn1", Value::text("FARMACIA CENTRAL")},   {"rn2", Value::text("AV. SIEMPRE VIVA 123")},
        {"rn3", Value::text("CUIT 30-12345678-9")}, {"XX", Value::text("VENTAS")},
        {"fed", Value::date(Date{"20240301"})},     {"feh", Value::date(Date{"20240331"})}};
}

// Runs `f` and hands back the code of the TableError it throws, so that a test can compare it. An
// exception of another type passes through and fails the test by itself.
ErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableError& e) {
        return e.code();
    }
    // Reached when nothing was thrown. The failure is recorded here; the code returned merely
    // satisfies the signature, and no caller in these tests expects it.
    ADD_FAILURE() << "no TableError";
    return ErrorCode::InvalidArgument;
}

// Paginates the same layout twice, once from the table and once from memory, and compares the
// printed lines page by page. The table also holds a deleted record of 999.99 under "BAGO", which
// would shift that laboratory's total if the selection let it in.
TEST(ResultDataset, ASalesTablePrintsExactlyAsTheSameRowsInMemory) {
    korvex::testing::TempDir dir;
    auto f = testing::makeSales(30, 16);
    testing::writeSalesTable(dir / "VENTAS.DBF", f.sales);
    Table t = Table::open(dir / "VENTAS.DBF");
    ResultDataset rows(table::selectFrom(t));
    // 30 + 16 rows were written before the deleted one.
    ASSERT_EQ(rows.rowCount(), 46u);  // the deleted record is not among them

    Document fromTable =
        paginate(testing::salesLayout(), {&rows, {{"cajas", &f.cajas}}}, salesVars());
    Document fromMemory =
        paginate(testing::salesLayout(), {&f.sales, {{"cajas", &f.cajas}}}, salesVars());
    // Must stop the test on a mismatch, because the loop indexes both page lists with one counter.
    ASSERT_EQ(fromTable.pages.size(), fromMemory.pages.size());
    for (std::size_t p = 0; p < fromTable.pages.size(); ++p) {
        EXPECT_EQ(fromTable.pages[p].lines, fromMemory.pages[p].lines) << "page " << p + 1;
    }
    // The padding of character fields is dropped, so group headers read as typed.
    EXPECT_EQ(rows.value(0, 2), Value::text("BAGO"));
}

// Takes one filled and one blank record through a field of each type listed in the schema, to fix
// both the column descriptions and the values read.
TEST(ResultDataset, FieldsKeepTheirTypesDecimalsAndStoredTexts) {
    korvex::testing::TempDir dir;
    table::Schema schema{
        {"NOMBRE", FieldType::Character, 12, 0}, {"PRECIO", FieldType::Numeric, 10, 3},
        {"FECHA", FieldType::Date, 8, 0},        {"ACTIVO", FieldType::Logical, 1, 0},
        {"NOTA", FieldType::Memo, 10, 0},        {"TASA", FieldType::Float, 8, 2}};
    Table::create(dir / "prod.dbf", schema);
    Table t = Table::open(dir / "prod.dbf");
    t.append();
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the A of "AND" would become part of \xD1.
    t.setString("NOMBRE",
                "\xD1"
                "AND\xDA \x80");  // Windows-1252: Ñ, Ú, €
    // -1005 with 3 decimals is -1.005; the checks below want the units, the scale and the printed
    // text all unchanged.
    t.setDecimal("PRECIO", table::Decimal(-1005, 3));
    t.setDate("FECHA", "20240229");
    t.setBool("ACTIVO", true);
    t.setMemo("NOTA", "receta archivada");
    t.append();  // blanks: empty date, zero with the field's decimals

    ResultDataset rows(table::selectFrom(t));
    const auto& cols = rows.columns();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[0].type, ColumnType::Text);
    EXPECT_EQ(cols[0].width, 12);
    EXPECT_EQ(cols[1].type, ColumnType::Number);
    EXPECT_EQ(cols[1].decimals, 3);
    EXPECT_EQ(cols[2].type, ColumnType::Date);
    EXPECT_EQ(cols[3].type, ColumnType::Logical);
    EXPECT_EQ(cols[4].type, ColumnType::Text);
    EXPECT_EQ(cols[5].type, ColumnType::Number);
    EXPECT_EQ(cols[5].decimals, 2);

    // The file holds one byte per character, while the report side expects UTF-8, so this
    // comparison covers the conversion as well as the dropped padding.
    EXPECT_EQ(rows.value(0, 0).asText(), "ÑANDÚ €");
    EXPECT_EQ(rows.value(0, 1).asNumber().units, -1005);
    EXPECT_EQ(rows.value(0, 1).asNumber().decimals, 3);
    EXPECT_EQ(rows.value(0, 1).display(), "-1.005");
    EXPECT_EQ(rows.value(0, 2).asDate().yyyymmdd, "20240229");
    EXPECT_TRUE(rows.value(0, 3).asLogical());
    EXPECT_EQ(rows.value(0, 4).asText(), "receta archivada");
    EXPECT_EQ(rows.value(1, 0).asText(), "");
    EXPECT_EQ(rows.value(1, 1).display(), "0.000");
    EXPECT_TRUE(rows.value(1, 2).asDate().empty());
    EXPECT_FALSE(rows.value(1, 3).asLogical());
}

// The right table has no rows, so "0001" finds no partner. The unmatched column must read as null
// and print as nothing, which keeps "no balance" apart from a balance of 0.00.
TEST(ResultDataset, TheMissingSideOfALeftJoinStaysNull) {
    table::Result left({{"COD", FieldType::Character, 4, 0}});
    left.addRow({table::Value::text("0001")});
    table::Result right(
        {{"COD", FieldType::Character, 4, 0}, {"SALDO", FieldType::Numeric, 10, 2}});
    ResultDataset rows(table::join(left, right, {"COD"}, {"COD"}, table::JoinKind::Left));
    ASSERT_EQ(rows.rowCount(), 1u);
    EXPECT_TRUE(rows.value(0, 1).isNull());
    EXPECT_EQ(rows.value(0, 1).display(), "");
}

TEST(ResultDataset, ANumberBeyondWhatAReportAddsExactlyIsRefusedNotRounded) {
    table::Result r({{"TOTAL", FieldType::Numeric, 20, 0}});
    r.addRow({table::Value::number(*table::Decimal::parse("99999999999999999999"))});
    // Building the dataset with the oversized number is accepted; the refusal comes when the cell
    // is read. Twenty nines exceed the 64-bit units of a report Decimal, whose limit is about 9.2
    // * 10^18.
    ResultDataset rows(std::move(r));
    EXPECT_THROW(rows.value(0, 0), std::overflow_error);
}

// Conversion towards the table either keeps the value exactly or throws.
TEST(ToTable, NeverStoresAValueOtherThanTheOneGiven) {
    const FieldDef name{"NOMBRE", FieldType::Character, 12, 0};
    const FieldDef price{"PRECIO", FieldType::Numeric, 10, 2};
    EXPECT_EQ(toTable(Value::text("Ñandú €"), name).asText(),
              "\xD1"
              "and\xFA \x80");
    // 12.5 gains a zero to match the field's 2 decimals: 125 with 1 decimal becomes 1250 with 2.
    EXPECT_EQ(toTable(Value::number(Decimal::of(125, 1)), price).asNumber(),
              table::Decimal(1250, 2));
    // The character has no place in Windows-1252, and 1.234 would lose its last decimal in a field
    // with 2; both are refused, not replaced or rounded.
    EXPECT_EQ(codeOf([&] { toTable(Value::text("中"), name); }), ErrorCode::ValueDoesNotFit);
    EXPECT_EQ(codeOf([&] { toTable(Value::number(Decimal::of(1234, 3)), price); }),
              ErrorCode::ValueDoesNotFit);
    // A wrong kind of value is a different error from one that does not fit: the text "12" is not
    // parsed into a number, and the exception is not a TableError.
    EXPECT_THROW(toTable(Value::text("12"), price), std::invalid_argument);
}

// Three records of 1.00 each, coded "0001" to "0003", with record 2 deleted. Tests open their own
// handles on `path`, since the one used in SetUp ends with it.
class TableRows : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(
            path, {{"CODIGO", FieldType::Character, 4, 0}, {"IMPORTE", FieldType::Numeric, 8, 2}});
        Table t = Table::open(path);
        for (const char* code : {"0001", "0002", "0003"}) {
            t.append();
            t.setString("CODIGO", code);
            t.setDecimal("IMPORTE", table::Decimal(100, 2));
        }
        // The loop leaves record 3 current, so the handle has to move before it deletes.
        t.goTo(2);
        t.deleteRecord();
    }
    // What another handle reads in record `recno`.
    table::Decimal storedAmount(std::uint32_t recno) {
        // A fresh handle for each call, so the amount comes from the file and not from the dataset
        // being tested.
        Table t = Table::open(path);
        t.goTo(recno);
        return t.getDecimal("IMPORTE");
    }
    // `dir` has to stay declared before `path`, which is built from it: members are initialised in
    // declaration order.
    korvex::testing::TempDir dir;
    std::filesystem::path path = dir / "MOVIM.DBF";
};

// Rows count from 0 over the visible records while record numbers count from 1 over the whole
// file. With record 2 deleted, row 1 is therefore record 3.
TEST_F(TableRows, ShowTheVisibleRecordsAndWriteThroughToTheFile) {
    Table t = Table::open(path);
    TableDataset rows(t);
    ASSERT_EQ(rows.rowCount(), 2u);
    EXPECT_EQ(rows.recno(1), 3u);
    EXPECT_EQ(rows.value(1, 0).asText(), "0003");

    rows.setValue(1, 1, Value::number(Decimal::of(1250, 2)));
    EXPECT_EQ(storedAmount(3), table::Decimal(1250, 2));
    EXPECT_EQ(rows.value(1, 1).asNumber(), Decimal::of(1250, 2));

    // The list of rows is fixed when it is read: a record appended through another handle appears
    // only after reload().
    Table other = Table::open(path);
    other.append();
    other.setString("CODIGO", "0004");
    EXPECT_EQ(rows.rowCount(), 2u);
    rows.reload();
    EXPECT_EQ(rows.rowCount(), 3u);
    EXPECT_EQ(rows.value(2, 0).asText(), "0004");
}

// Goes through a held lock, a number too wide and a text too long, and checks afterwards that
// record 1 still has its first contents.
TEST_F(TableRows, ARefusedLockOrAValueThatDoesNotFitLeavesTheRecordAsItWas) {
    Table t = Table::open(path);
    int asked = 0;
    t.setLockWait(table::LockWait::withPrompt([&] {
        ++asked;
        return false;  // the operator gives up
    }));
    TableDataset rows(t);
    // A second handle on the same file plays the other station; row 0 is record 1, the one it
    // locks.
    Table holder = Table::open(path);
    ASSERT_TRUE(holder.lockRecord(1));
    EXPECT_EQ(codeOf([&] { rows.setValue(0, 1, Value::number(Decimal::of(5, 2))); }),
              ErrorCode::Locked);
    EXPECT_EQ(asked, 1);  // the handle's own policy was asked
    EXPECT_EQ(storedAmount(1), table::Decimal(100, 2));
    // Released first, so that the refusals below can only come from the values themselves.
    holder.unlockAll();

    // 1234567.89 takes ten characters and the field has eight; "00001" is one longer than its
    // field.
    EXPECT_EQ(codeOf([&] { rows.setValue(0, 1, Value::number(Decimal::of(123456789, 2))); }),
              ErrorCode::ValueDoesNotFit);
    EXPECT_EQ(codeOf([&] { rows.setValue(0, 0, Value::text("00001")); }),
              ErrorCode::ValueDoesNotFit);
    EXPECT_EQ(storedAmount(1), table::Decimal(100, 2));
    EXPECT_EQ(rows.value(0, 0).asText(), "0001");
}

// The deletion mark in front of the fields: record 2 is the deleted one.
class MarkedRows : public TableRows {
  protected:
    // Reads the mark through a new handle, as storedAmount does for the amount.
    bool deletedOnFile(std::uint32_t recno) {
        Table t = Table::open(path);
        t.goTo(recno);
        return t.isDeleted();
    }
    // Row filter handed to TableDataset; it keeps the deleted records only, which leaves record 2
    // of the fixture.
    static bool deleted(const table::Record& r) { return r.isDeleted(); }
};

TEST_F(MarkedRows, ClearingTheMarkRecallsAndSettingItDeletesAgain) {
    Table t = Table::open(path);
    // Without this the handle would hide the deleted records, as it does in TableRows, and the
    // filter would have nothing to keep.
    t.setShowDeleted(true);
    TableDataset rows(t, TableDataset::Mark::Shown, deleted);
    // The mark takes column 0 and moves the fields up by one: CODIGO is column 1 and IMPORTE
    // column 2.
    ASSERT_EQ(rows.rowCount(), 1u);
    ASSERT_EQ(rows.columns().size(), 3u);
    EXPECT_EQ(rows.columns()[0].name, kDeletionMark);
    EXPECT_EQ(rows.columns()[0].type, ColumnType::Logical);
    EXPECT_EQ(rows.recno(0), 2u);
    EXPECT_TRUE(rows.value(0, 0).asLogical());
    EXPECT_EQ(rows.value(0, 1).asText(), "0002");

    rows.setValue(0, 0, Value::logical(false));
    EXPECT_FALSE(deletedOnFile(2));
    EXPECT_FALSE(rows.value(0, 0).asLogical());
    EXPECT_EQ(rows.rowCount(), 1u);  // until read again
    Table other = Table::open(path);
    ASSERT_TRUE(other.lockRecord(2));  // the lock was let go
    // Has to be released before the next write to the mark, which needs the lock on the same
    // record.
    other.unlockAll();

    rows.setValue(0, 0, Value::logical(true));
    EXPECT_TRUE(deletedOnFile(2));
    EXPECT_EQ(rows.value(0, 2).asNumber(), Decimal::of(100, 2));  // nothing else changed

    rows.setValue(0, 0, Value::logical(false));
    // Reading again applies the filter anew; record 2 is no longer deleted, so the list ends up
    // empty.
    rows.reload();
    EXPECT_EQ(rows.rowCount(), 0u);
    EXPECT_THROW(rows.setValue(0, 0, Value::text("N")), std::invalid_argument);
}

// The check can veto a change of the mark by throwing. It is run with the record locked, its
// exception reaches the caller, and neither the change nor the lock remains afterwards.
TEST_F(MarkedRows, TheCheckRunsUnderTheLockOnTheRecordAsItIsNow) {
    Table t = Table::open(path);
    t.setShowDeleted(true);
    TableDataset rows(t, TableDataset::Mark::Shown, deleted);
    int checked = 0;
    // `deleting` is false because writing false to the mark recalls the record.
    rows.setMarkCheck([&](const table::Record& r, bool deleting) {
        ++checked;
        EXPECT_FALSE(deleting);
        EXPECT_EQ(std::string(r.raw("CODIGO")), "0002");
        Table probe = Table::open(path);
        EXPECT_FALSE(probe.lockRecord(2));  // held while the check runs
        throw WriteRefused("NO");
    });
    EXPECT_THROW(rows.setValue(0, 0, Value::logical(false)), WriteRefused);
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(deletedOnFile(2));
    Table other = Table::open(path);
    ASSERT_TRUE(other.lockRecord(2));  // let go after the refusal too
    other.unlockAll();

    // Recalled by another station since the list was read: nothing to write,
    // and no check.
    other.goTo(2);
    other.recall();
    // The check would throw if it ran, so returning normally already shows that it was skipped;
    // the counter confirms it.
    rows.setValue(0, 0, Value::logical(false));
    EXPECT_EQ(checked, 1);
    EXPECT_FALSE(deletedOnFile(2));
}

// The mark obeys the same lock policy as a field: the prompt is asked once, and giving up leaves
// the record deleted.
TEST_F(MarkedRows, ARefusedLockLeavesTheMarkAsItWas) {
    Table t = Table::open(path);
    t.setShowDeleted(true);
    int asked = 0;
    t.setLockWait(table::LockWait::withPrompt([&] {
        ++asked;
        return false;  // Esc
    }));
    TableDataset rows(t, TableDataset::Mark::Shown, deleted);
    Table holder = Table::open(path);
    ASSERT_TRUE(holder.lockRecord(2));
    EXPECT_EQ(codeOf([&] { rows.setValue(0, 0, Value::logical(false)); }), ErrorCode::Locked);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(deletedOnFile(2));
    holder.unlockAll();
}

}  // namespace
}  // namespace korvex::report
