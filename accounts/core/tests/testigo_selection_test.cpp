// The audit tape: the lines of one cash's vouchers with their insurer and
// card rows and the names of product, seller and customer, row by row, and
// the rows kept for the report by type and point.
#include "accounts/core/testigo_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/testigo_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using table::Table;

// A tape row as "type point number | product | insurer | card | names |
// amounts", texts without their trailing blanks.
std::string line(const table::RowRef& r) {
    auto t = [&](const char* c) { return std::string(table::trimRight(r.text(c))); };
    auto n = [&](const char* c) { return r.number(c).toString(); };
    return t("DIATIP") + " " + t("DIAPTEM") + " " + n("DIANRO") + " | " + t("MOVART") + " " +
           n("MOVCAN") + "+" + n("MOVFRA") + " x " + n("MOVPUN") + " " + t("MOVHOR") + " | " +
           t("CODIOSC") + " " + t("NOMMUT") + " | " + t("CODITAR") + " " + t("NOMTAR") + " | " +
           t("PRODUCTO") + " | " + t("VENDEDOR") + " | " + t("CLIENTES") + " | " + n("EFECTIVO") +
           " " + n("CTACTE") + " " + n("OSOCIAL") + " " + n("TARJETA") + " " + n("DIATDTO");
}

std::vector<std::string> lines(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        out.push_back(line(r.ref(i)));
    return out;
}

class AuditTapeTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::writeTapeFixture(dir.path()); }
    AuditTape run(Caj02mType type, int point, const char* nro = "01",
                  const char* fecha = "20261226") {
        auto open = [&](const char* name, const table::TableDef& def) {
            return Table::open(dir / (std::string(name) + ".dbf"), def);
        };
        Table diario = open("DIARIO", invoicing::tables::diario());
        Table movim = open("MOVIM", invoicing::tables::movim());
        Table vtamut = open("VTAMUT", invoicing::tables::vtamut());
        Table ventar = open("VENTAR", invoicing::tables::ventar());
        Table mutual = open("MUTUAL", tables::mutual());
        Table tarjetas = open("TARJETAS", tables::tarjetas());
        Table stock = open("STOCK", stock::tables::stock());
        Table vende = open("VENDE", shell::tables::vende());
        Table cliente = open("CLIENTE", tables::cliente());
        return selectTestigo(
            {diario, movim, vtamut, ventar, mutual, tarjetas, stock, vende, cliente},
            {fecha, nro, type, point});
    }
    korvex::testing::TempDir dir;
};

// Point 1: the credit note, then the sale of two insurers and a card (its
// three lines, the two identical ones kept, each once per insurer row); the
// header without lines gives nothing; A002's voucher of the same number and
// the card row of A001 stay out.
TEST_F(AuditTapeTest, FiscalOfOnePointRowByRow) {
    const AuditTape tape = run(Caj02mType::Fiscal, 1);
    const std::string anal = "ANALGESICO FORTE 500COMPRIMIDOS RECUB.X 20U";
    const std::string sale = " | GARCIA PEDRO | ";
    const std::string amounts = " | 12.50 0.00 7.00 3.25 1.10";
    const std::vector<std::string> expected{
        "11 B001 50 | 0000011 1+0 x -1.25 12:00:00 |   |   | " + anal +
            " | LOPEZ ANA | PEREZ JUAN | -1.25 0.00 0.00 0.00 0.00",
        "04 B001 100 | 0000011 2+0 x 3.75 10:00:00 | 001 OBRA SOCIAL UNO | 01 TARJETA AZUL | " +
            anal + sale + "PEREZ JUAN" + amounts,
        "04 B001 100 | 0000011 2+0 x 3.75 10:00:00 | 777  | 01 TARJETA AZUL | " + anal + sale +
            "PEREZ JUAN" + amounts,
        "04 B001 100 | 0000022 1+0 x 5.00 10:00:01 | 001 OBRA SOCIAL UNO | 01 TARJETA AZUL | "
        "CREMA DE MANOS      POMO 50 G" +
            sale + amounts,
        "04 B001 100 | 0000022 1+0 x 5.00 10:00:01 | 777  | 01 TARJETA AZUL | "
        "CREMA DE MANOS      POMO 50 G" +
            sale + amounts,
        "04 B001 100 | 0000022 1+0 x 5.00 10:00:01 | 001 OBRA SOCIAL UNO | 01 TARJETA AZUL | "
        "CREMA DE MANOS      POMO 50 G" +
            sale + amounts,
        "04 B001 100 | 0000022 1+0 x 5.00 10:00:01 | 777  | 01 TARJETA AZUL | "
        "CREMA DE MANOS      POMO 50 G" +
            sale + amounts,
    };
    EXPECT_EQ(lines(tape.ttestigo), expected);
    EXPECT_EQ(lines(tape.testigo), expected);
}

// No point chosen: the run takes every point of the type, and the report's
// rows keep only the points whose digit has the value 0 (the cancelled
// pre-sale re-typed "04" at 0000). Unknown product, seller and customer
// leave their names blank and keep the line.
TEST_F(AuditTapeTest, NoPointTakesEveryPointAndKeepsPointZeroForTheReport) {
    const AuditTape tape = run(Caj02mType::Fiscal, 0);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < tape.ttestigo.rowCount(); ++i) {
        const table::RowRef r = tape.ttestigo.ref(i);
        order.push_back(r.text("DIAPTEM") + " " + r.number("DIANRO").toString());
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"0000 7", "A002 100", "B001 50", "B001 100", "B001 100",
                                        "B001 100", "B001 100", "B001 100", "B001 100"}));
    EXPECT_EQ(line(tape.ttestigo.ref(1)),
              "04 A002 100 | 9999999 0+3 x 4.00 11:00:00 |   |   |  |  |  | 4.00 0.00 0.00 0.00 "
              "0.00");
    ASSERT_EQ(tape.testigo.rowCount(), 1u);
    EXPECT_EQ(tape.testigo.ref(0).text("DIAPTEM"), "0000");
}

TEST_F(AuditTapeTest, TheTypesOfTheList) {
    struct {
        Caj02mType type;
        int point;
        std::vector<std::string> points;  // TESTIGO's vouchers
    } cases[] = {
        {Caj02mType::Todo, 0, {"0000 7", "0000 8"}},
        {Caj02mType::EstadoX0, 0, {"0000 8"}},
        {Caj02mType::EstadoXI, 0, {}},
        {Caj02mType::Todo, 2, {"A002 100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.type) + std::to_string(c.point));
        const AuditTape tape = run(c.type, c.point);
        std::vector<std::string> got;
        for (std::size_t i = 0; i < tape.testigo.rowCount(); ++i) {
            const table::RowRef r = tape.testigo.ref(i);
            got.push_back(r.text("DIAPTEM") + " " + r.number("DIANRO").toString());
        }
        EXPECT_EQ(got, c.points);
    }
}

TEST_F(AuditTapeTest, TheWorkTableLayoutKeepsTheSourcesWidthsAndNoPassword) {
    const AuditTape tape = run(Caj02mType::Fiscal, 1);
    std::string columns;
    for (const table::FieldDef& f : tape.ttestigo.schema())
        columns += f.name + " " + static_cast<char>(f.type) + std::to_string(f.length) +
                   (f.decimals ? "," + std::to_string(f.decimals) : "") + "; ";
    EXPECT_EQ(columns,
              "DIATIP C2; DIAFEC D8; DIAFECTUR D8; DIAPTEM C4; DIANRO N8; EFECTIVO N10,2; "
              "MOVART C7; MOVPUN N10,2; MOVCAN N4; MOVVEND C2; MOVHOR C8; MOVCLI C4; MOVFRA N4; "
              "DIATDTO N8,2; DIACAJNRO C2; CTACTE N10,2; OSOCIAL N8,2; TARJETA N10,2; CODIOSC C3; "
              "NOMMUT C20; CODITAR C2; NOMTAR C20; PRODUCTO C44; VENDEDOR C25; CLIENTES C30; ");
    for (std::size_t i = 0; i < tape.ttestigo.rowCount(); ++i) {
        for (const table::Value& v : tape.ttestigo.row(i)) {
            if (v.kind() == table::Value::Kind::Text) {
                EXPECT_EQ(v.asText().find("secreto"), std::string::npos);
            }
        }
    }
}

TEST_F(AuditTapeTest, ACashWithoutVouchersGivesAnEmptyTape) {
    for (const char* nro : {"09", "1"}) {
        const AuditTape tape = run(Caj02mType::Todo, 0, nro);
        EXPECT_TRUE(tape.ttestigo.empty()) << nro;
        EXPECT_TRUE(tape.testigo.empty()) << nro;
    }
}

}  // namespace
}  // namespace korvex::accounts
