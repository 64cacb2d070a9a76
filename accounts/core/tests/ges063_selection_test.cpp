// The sales VAT book's selection over a fixture DIARIO: groups by voucher
// date and point, the number range, exact sums, the type codes; and the
// rates as the code table holds them.
#include "accounts/core/ges063_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/diario_fixture.h"
#include "invoicing/core/tables.h"
#include "shell/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

// One LDIARIO row as "dd/mm point lowest-highest gravado iva1 iva2 exento".
std::vector<std::string> rowsOf(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        table::RowRef x = r.ref(i);
        const std::string d = x.date("DIAFEC");
        out.push_back(d.substr(6, 2) + "/" + d.substr(4, 2) + " " + x.text("DIAPTEM") + " " +
                      x.number("DIANROMN").toString() + "-" + x.number("DIANROMX").toString() +
                      " " + x.number("DIAGRA").toString() + " " + x.number("DIAIVA1").toString() +
                      " " + x.number("DIAIVA2").toString() + " " + x.number("DIAEXE").toString());
    }
    return out;
}

// The book's March fixture: two points on 2 March, a cancelled ticket that
// still counts, a credit note, two tickets whose cents add to exact sums, and
// a ticket of 28 February recorded by the cash of 1 March.
class VatBook : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeHeaders(
            file, invoicing::tables::diario(),
            {
                {"20260302", "20260302", "04", "B001", 101, "", "826.45", "173.55", "0", "1500.00"},
                {"20260302", "20260302", "04", "B001", 105, "A", "50.00", "10.50", "0", "12.34"},
                {"20260302", "20260302", "04", "A001", 7, "", "2000.00", "210.00", "105.00", "0"},
                {"20260302", "20260302", "11", "B001", 3, "", "-100.00", "-21.00", "0", "0"},
                {"20260303", "20260303", "04", "B001", 110, "", "0.10", "0.02", "0", "0.07"},
                {"20260303", "20260303", "04", "B001", 111, "", "0.20", "0.04", "0", "0.03"},
                {"20260228", "20260301", "04", "B001", 100, "", "999.00", "209.79", "0", "0"},
                {"20260304", "20260304", "0X", "0005", 9, "", "1.00", "0.21", "0", "0"},
                {"20260304", "20260304", "0I", "0005", 8, "", "2.00", "0.42", "0", "0"},
            });
        diario.emplace(table::Table::open(file, invoicing::tables::diario()));
    }
    korvex::testing::TempDir dir;
    std::filesystem::path file = dir / "DIARIO.dbf";
    std::optional<table::Table> diario;
    const Period march{"20260301", "20260331"};
};

TEST_F(VatBook, FiscalGroupsTicketsByDateAndPointWithoutCreditNotes) {
    EXPECT_EQ(rowsOf(selectGes063(*diario, {march, Ges063Type::Fiscal})),
              (std::vector<std::string>{
                  "02/03 A001 7-7 2000.00 210.00 105.00 0.00",
                  "02/03 B001 101-105 876.45 184.05 0.00 1512.34",
                  "03/03 B001 110-111 0.30 0.06 0.00 0.10",
              }));
}

TEST_F(VatBook, TodoTakesCreditNotesWithTheirNegativeAmounts) {
    EXPECT_EQ(rowsOf(selectGes063(*diario, {march, Ges063Type::Todo})),
              (std::vector<std::string>{
                  "02/03 A001 7-7 2000.00 210.00 105.00 0.00",
                  "02/03 B001 3-105 776.45 163.05 0.00 1512.34",
                  "03/03 B001 110-111 0.30 0.06 0.00 0.10",
                  "04/03 0005 8-9 3.00 0.63 0.00 0.00",
              }));
}

TEST_F(VatBook, PendingAndClosedWithoutDocumentEachAlone) {
    EXPECT_EQ(rowsOf(selectGes063(*diario, {march, Ges063Type::EstadoX0})),
              (std::vector<std::string>{"04/03 0005 9-9 1.00 0.21 0.00 0.00"}));
    EXPECT_EQ(rowsOf(selectGes063(*diario, {march, Ges063Type::EstadoXI})),
              (std::vector<std::string>{"04/03 0005 8-8 2.00 0.42 0.00 0.00"}));
    EXPECT_THROW(ges063Type(""), std::invalid_argument);
}

TEST_F(VatBook, ThePeriodIsTheVoucherDateBothEndsIncluded) {
    EXPECT_EQ(rowsOf(selectGes063(*diario, {{"20260228", "20260228"}, Ges063Type::Fiscal})),
              (std::vector<std::string>{"28/02 B001 100-100 999.00 209.79 0.00 0.00"}));
    EXPECT_TRUE(selectGes063(*diario, {{"20260331", "20260301"}, Ges063Type::Todo}).empty());
}

TEST(VatRates, TheNumberAtTheStartOfTheFirstRowWhoseCodeBeginsSo) {
    korvex::testing::TempDir dir;
    table::Table::create(dir / "TABLA.dbf", shell::tables::tabla());
    {
        table::Table t = table::Table::open(dir / "TABLA.dbf", shell::tables::tabla());
        auto add = [&](const char* ren, const char* dat) {
            table::Record r = t.blankRecord();
            r.setString("TABCOD", "IVA");
            r.setString("TABREN", ren);
            r.setString("TABDAT", dat);
            t.append(r);
        };
        add("001900", "27 otra");  // after 001000 in key order
        add("001000", " 21.00 general");
        add("000002", "10.50");  // the old coding: not a second rate
    }
    shell::CodeTable tabla = shell::CodeTable::open(dir / "TABLA.dbf");
    EXPECT_EQ(vatRate(tabla, "001"), table::Decimal(2100, 2));
    EXPECT_EQ(vatRate(tabla, "002"), std::nullopt);
}

}  // namespace
}  // namespace korvex::accounts
