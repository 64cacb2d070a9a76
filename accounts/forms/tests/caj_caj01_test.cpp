// The daily cash as the operator runs it over two cashes of one day: the
// seventeen amounts of each type and point to the cent, the number of a
// point, "Listar" under the heading of the "Consulta" it lists (also after
// another type is chosen), the workplace credits of the cash date, the
// whole page, the PDF, a cancelled printer choice and a missing table.
#include "accounts/forms/caj_caj01.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "accounts/core/tables.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "accounts/forms/tests/pdf_text.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/report/renderer.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::Shown;
using table::Decimal;
using table::Table;
using testing::ListingSite;

// Dereferences the parse result unchecked, so it is meant only for well-formed literals such as
// "-2.01".
Decimal d(const char* s) {
    return *Decimal::parse(s);
}

// One DIARIO row as text. The order of members is the order of the braces in SetUp, and `test`
// comes last with a default so that only the cancelled row has to give it.
struct H {
    const char* fectur;
    const char* cajnro;
    const char* tip;
    const char* ptem;
    int nro;
    const char* caj[7];
    const char* rec;
    const char* tdto;
    const char* test = "";
};

// Each test gets its own site with freshly written tables, and the form under test reads those
// through the site's services and paths. Errors that reach the handler are collected in `errors`
// instead of being shown, so a test can tell a failed query from a completed one.
class DailyCashForm : public ::testing::Test {
  protected:
    // The tables are locals, so they are gone before a test creates a form on the same files.
    // TURNOS comes first because its single row gives the form its opening date and cash.
    void SetUp() override {
        Table turnos = site.create(ListingSite::legacy("TURNOS"), tables::turnos());
        table::Record t = turnos.blankRecord();
        t.setString("TURNRO", "1");
        t.setDate("TURFEC", "20261226");
        turnos.append(t);

        Table diario = site.create(ListingSite::legacy("DIARIO"), invoicing::tables::diario());
        // Every row that must stay out of a sum carries an amount that would show: 50.00 for the
        // other cash and 60.00 for the next day. The credit note "11" is stored negative, so plain
        // addition subtracts it.
        const H rows[] = {
            {"20261226",
             "1 ",
             "0X",
             "0000",
             1,
             {"1.10", "2.20", "0", "0", "0", "0", "0"},
             "0",
             "0"},
            {"20261226",
             "1 ",
             "04",
             "B001",
             10,
             {"10.01", "0", "3.00", "0", "5.00", "0.10", "0"},
             "0.30",
             "0.20"},
            {"20261226", "1 ", "11", "B001", 11, {"-2.01", "0", "0", "0", "0", "0", "0"}, "0", "0"},
            {"20261226",
             "1 ",
             "04",
             "A002",
             12,
             {"7.00", "0", "0", "4.40", "0", "0", "6.60"},
             "0",
             "0"},
            {"20261226",
             "1 ",
             "0I",
             "0000",
             2,
             {"0", "0.50", "0", "0", "0", "0", "0"},
             "0",
             "0.05"},
            // A cancelled pre-sale: re-typed "04" at its pre-sale point, amounts 0.
            {"20261226", "1 ", "04", "0000", 3, {"0", "0", "0", "0", "0", "0", "0"}, "0", "0", "A"},
            // The other cash of the day, and the cash "1" of the next day.
            {"20261226", "2 ", "04", "B001", 20, {"50.00", "0", "0", "0", "0", "0", "0"}, "0", "0"},
            {"20261227", "1 ", "04", "B001", 30, {"60.00", "0", "0", "0", "0", "0", "0"}, "0", "0"},
        };
        // Stored order: cash, perfumery cash, account, perfumery account, insurers, card,
        // perfumery card. Insurers sit fifth here but ninth in the amounts of the form, so the two
        // orders must not be mixed.
        const char* names[7] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                "DIACAJ05", "DIACAJ06", "DIACAJ07"};
        for (const H& h : rows) {
            table::Record r = diario.blankRecord();
            r.setDate("DIAFEC", h.fectur);
            r.setDate("DIAFECTUR", h.fectur);
            r.setString("DIACAJNRO", h.cajnro);
            r.setString("DIATIP", h.tip);
            r.setString("DIAPTEM", h.ptem);
            r.setInt("DIANRO", h.nro);
            r.setString("DIATEST", h.test);
            // The index pairs each name with its amount in `caj`; both arrays hold seven and must
            // keep the same order.
            for (int i = 0; i < 7; ++i)
                r.setDecimal(names[i], d(h.caj[i]));
            r.setDecimal("DIAREC", d(h.rec));
            r.setDecimal("DIATDTO", d(h.tdto));
            diario.append(r);
        }

        Table recaja = site.create(ListingSite::legacy("RECAJA"), tables::recaja());
        // Only the first element names its type; the braces after it convert to the same tuple.
        // The negative amounts test that the collections are summed by size: added with their
        // sign, cash would give -1.25 + 2.00 + 0.10 = 0.85 and not 3.35. The row of cash "2" must
        // stay out of both sums while cash "1" is queried.
        for (auto [turn, ef, cc, ta] : {std::tuple{"1 ", "-1.25", "2.00", "-0.75"},
                                        {"1 ", "0.10", "0", "0.20"},
                                        {"2 ", "99.00", "99.00", "99.00"}}) {
            table::Record r = recaja.blankRecord();
            r.setDate("CAJFECHA", "20261226");
            r.setString("CAJ_TURN", turn);
            r.setDecimal("CAJ_C_EF", d(ef));
            r.setDecimal("CAJ_C_CC", d(cc));
            r.setDecimal("CAJ_C_TA", d(ta));
            recaja.append(r);
        }

        Table puntofis = site.create("c:\\korvex\\data\\puntofis", tables::puntofis());
        // One point is stored with a letter and one with a zero, and both must be found from the
        // four digits of the list. "0003" is left out on purpose, for the case of a point without
        // a row.
        for (auto [temp, numero] : {std::pair{"B001", 5}, {"0002", 9}}) {
            table::Record r = puntofis.blankRecord();
            r.setString("TEMP", temp);
            r.setInt("NUMERO", numero);
            puntofis.append(r);
        }

        Table cliente = site.create(ListingSite::legacy("CLIENTE"), tables::cliente());
        // Two customers share a workplace so that their credits have to be grouped, and the third
        // has a blank one, which must still be listed.
        for (auto [cod, trab] :
             {std::pair{"0001", "HOSPITAL CENTRAL"}, {"0002", "HOSPITAL CENTRAL"}, {"0003", ""}}) {
            table::Record r = cliente.blankRecord();
            r.setString("CLICOD", cod);
            r.setString("CLITRAB", trab);
            cliente.append(r);
        }
        Table ctacli = site.create(ListingSite::legacy("CTACLI"), invoicing::tables::ctacli());
        for (auto [cli, fec, habe] : {std::tuple{"0001", "20261226", "100.00"},
                                      {"0002", "20261226", "50.50"},
                                      {"0003", "20261226", "10.00"},
                                      {"9999", "20261226", "999.00"},  // CLIENTE lacks it
                                      {"0001", "20261225", "77.00"}}) {
            table::Record r = ctacli.blankRecord();
            r.setString("CTACLI", cli);
            r.setDate("CTAFECOP", fec);
            r.setDecimal("CTAHABE", d(habe));
            ctacli.append(r);
        }
        // The previous handler is kept because the new one captures this fixture; TearDown has to
        // put it back before the fixture is destroyed, or a later error would call into a dead
        // object.
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    // The form reads the open cash as it is built, so a test that changes a table must do so
    // before calling this.
    std::unique_ptr<caj_caj01> form() {
        return std::make_unique<caj_caj01>(site.services, &site.paths);
    }
    // findText gives -1 for a text that is not in the list, which clears the choice, so a misspelt
    // entry acts like nothing chosen.
    static void choose(QComboBox* list, const char* shown) {
        list->setCurrentIndex(list->findText(QString::fromLatin1(shown)));
    }
    // Walks the enumeration by value, from 0 to CardCollections, so the result follows its
    // declaration order. An amount added after CardCollections would be left out until this bound
    // is moved.
    static std::vector<std::string> amounts(const caj_caj01& f) {
        std::vector<std::string> out;
        for (int a = 0; a <= static_cast<int>(Caj01Amount::CardCollections); ++a)
            out.push_back(f.amount(static_cast<Caj01Amount>(a)).toStdString());
        return out;
    }
    std::vector<Shown> told() const { return site.ui.shown(Shown::Kind::Message); }

    ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(DailyCashForm, OpensOnTheOpenCashWithNothingToQueryOrList) {
    auto f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Consulta Diaria por Departamentos"));
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f->fechaCaja()->date().yyyymmdd, "20261226");
    // TURNRO was written as "1" and comes back with its trailing blank, the same form the DIARIO
    // and RECAJA rows carry.
    EXPECT_EQ(f->nroCaja()->text(), QStringLiteral("1 "));
    EXPECT_EQ(f->tipoInforme()->currentIndex(), -1);
    EXPECT_EQ(f->puntoVta()->currentIndex(), -1);
    EXPECT_TRUE(f->puntoVta()->isEnabled());
    EXPECT_FALSE(f->consulta()->isEnabled());
    EXPECT_FALSE(f->listar()->isEnabled());
    for (const std::string& a : amounts(*f))
        EXPECT_EQ(a, "0.00");
    choose(f->tipoInforme(), "TODO");
    EXPECT_TRUE(f->consulta()->isEnabled());
    EXPECT_FALSE(f->puntoVta()->isEnabled());
    choose(f->tipoInforme(), "FISCAL");
    EXPECT_TRUE(f->puntoVta()->isEnabled());
}

// The seventeen amounts, in the order of Caj01Amount: cash, perfumery cash,
// account, perfumery account, card, perfumery card; the department totals;
// insurers, surcharges, discounts, TOTAL; the payment-kind totals (cash and
// card with the RECAJA collections P = |-1.25| + 2.00 + 0.10 = 3.35 and
// C = |-0.75| + 0.20 = 0.95); P; C.
TEST_F(DailyCashForm, TheSeventeenAmountsOfEachTypeAndPoint) {
    struct {
        const char* type;
        const char* point;  // nullptr: none chosen
        std::vector<std::string> expected;
    } cases[] = {
        {"TODO",
         nullptr,
         {"16.10", "2.70", "3.00", "4.40", "0.10", "6.60", "19.20", "13.70", "5.00", "0.30", "0.25",
          "37.90", "22.15", "7.40", "7.65", "3.35", "0.95"}},
        // B001: 10.01 - 2.01 of the credit note.
        {"FISCAL",
         "0001",
         {"8.00", "0.00", "3.00", "0.00", "0.10", "0.00", "11.10", "0.00", "5.00", "0.30", "0.20",
          "16.10", "11.35", "3.00", "1.05", "3.35", "0.95"}},
        {"FISCAL",
         "0002",
         {"7.00", "0.00", "0.00", "4.40", "0.00", "6.60", "7.00", "11.00", "0.00", "0.00", "0.00",
          "18.00", "10.35", "4.40", "7.55", "3.35", "0.95"}},
        // No point: the cancelled pre-sale at 0000 only, whose amounts are 0.
        {"FISCAL",
         nullptr,
         {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
          "0.00", "3.35", "0.00", "0.95", "3.35", "0.95"}},
        {"ESTADO X0",
         nullptr,
         {"1.10", "2.20", "0.00", "0.00", "0.00", "0.00", "1.10", "2.20", "0.00", "0.00", "0.00",
          "3.30", "6.65", "0.00", "0.95", "3.35", "0.95"}},
        {"ESTADO XI",
         nullptr,
         {"0.00", "0.50", "0.00", "0.00", "0.00", "0.00", "0.00", "0.50", "0.00", "0.00", "0.05",
          "0.50", "3.85", "0.00", "0.95", "3.35", "0.95"}},
    };
    // The first case can be followed by hand. The departments give 16.10 + 3.00 + 0.10 = 19.20 and
    // 2.70 + 4.40 + 6.60 = 13.70, and with the insurers' 5.00 the TOTAL is 37.90; surcharges and
    // discounts are not part of it. The cash total is 16.10 + 2.70 + 3.35 = 22.15 and the card
    // total 0.10 + 6.60 + 0.95 = 7.65.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.point ? c.point : "-"));
        // A new form for each case, so no point or amount is left over from the one before.
        auto f = form();
        choose(f->tipoInforme(), c.type);
        // Chosen after the type, since the type decides whether the list is enabled. "0001" must
        // find the rows of B001 and "0002" those of A002, so the letter plays no part in the
        // match.
        if (c.point)
            choose(f->puntoVta(), c.point);
        f->consulta()->click();
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(amounts(*f), c.expected);
        EXPECT_EQ(told().back().text, QStringLiteral("Caja Completada"));
        EXPECT_EQ(told().back().title, QString());
        EXPECT_TRUE(f->listar()->isEnabled());
    }
}

// Another cash typed: the cash "2" of the same day, and its collections.
TEST_F(DailyCashForm, ATypedCashIsTheOneSummed) {
    auto f = form();
    // Typed without the trailing blank of the stored "2 ", and still matched.
    f->nroCaja()->setText(QStringLiteral("2"));
    choose(f->tipoInforme(), "TODO");
    f->consulta()->click();
    EXPECT_EQ(f->amount(Caj01Amount::CashMedicines), QStringLiteral("50.00"));
    EXPECT_EQ(f->amount(Caj01Amount::CashTotal), QStringLiteral("248.00"));  // 50 + 99 + 99
    EXPECT_EQ(f->amount(Caj01Amount::CardCollections), QStringLiteral("99.00"));
    // A leading blank does count, so no row matches. The query still runs and brings the total
    // down to zero, rather than leaving the 50.00 of the query before.
    f->nroCaja()->setText(QStringLiteral(" 1"));  // not "1 "
    f->consulta()->click();
    EXPECT_EQ(f->amount(Caj01Amount::Total), QStringLiteral("0.00"));
}

TEST_F(DailyCashForm, ChoosingAPointTakesItsNumberFromPuntofis) {
    auto f = form();
    choose(f->tipoInforme(), "FISCAL");
    // The order matters: "0003" comes after a point that was found, so "0" shows that the 9 is
    // replaced and not kept.
    for (auto [point, number] : {std::pair{"0001", "5"}, {"0002", "9"}, {"0003", "0"}}) {
        choose(f->puntoVta(), point);
        EXPECT_EQ(site.vars.get("numerof").display(), number) << point;
    }
}

// "Listar" after a "Consulta" of TODO with ESTADO X0 chosen since: the rows
// and the heading of the TODO query. The workplace credits of 26/12: the
// blank workplace 10.00, HOSPITAL CENTRAL 100.00 + 50.50; 9999 is no
// customer and 25/12 another date. The page totals add the stored cents:
// cash medicines 1.10 + 10.01 - 2.01 + 7.00 + 0 + 0 = 16.10.
TEST_F(DailyCashForm, ListarPrintsTheLastConsultaUnderItsHeading) {
    auto f = form();
    choose(f->tipoInforme(), "TODO");
    f->consulta()->click();
    // Changes the type without a new query. Had the listing followed the list box, its cash
    // medicines would be 1.10 and not 16.10.
    choose(f->tipoInforme(), "ESTADO X0");
    // The scripted answer has to be in place before the click, because the printer dialog is asked
    // for during it.
    site.ui.printerDialog(true);
    f->listar()->click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(f->lastRun() && f->lastRun()->previewed);
    EXPECT_EQ(site.vars.XX(), "LISTADO TOTAL ");
    EXPECT_EQ(site.vars.text("ptoVta"), "0");
    EXPECT_EQ(told().back().text, QStringLiteral("Fin de Reporte ..."));
    EXPECT_EQ(told().back().title, QStringLiteral("MENSAJES DEL SISTEMA"));
    const report::Document& doc = f->lastRun()->document;
    korvex::testing::expectGolden(korvex::testing::pageDump(doc), "caj_caj01",
                                  KORVEX_TEST_SOURCE_DIR);

    // The PDF is written to a temporary directory and read back as text, which checks the
    // renderer's output as well as the document that the golden dump covers.
    korvex::testing::TempDir out;
    const QString pdf = QString::fromStdString((out / "caj_caj01.pdf").string());
    QString error;
    ASSERT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
    const std::string text = testing::pdfText(pdf);
    EXPECT_THAT(text, ::testing::HasSubstr("LISTADO TOTAL"));
    EXPECT_EQ(testing::linesWith(text, "HOSPITAL"),
              (std::vector<std::string>{"HOSPITAL CENTRAL 150.50"}));
    // 10.00 of the blank workplace plus 150.50. The 999.00 of the unknown customer and the 77.00
    // of the day before would both show here if they were let in.
    EXPECT_EQ(testing::linesWith(text, "TOTAL COBRADO"),
              (std::vector<std::string>{"TOTAL COBRADO POR REPARTICION 160.50"}));
    // The printed columns follow the stored order, with the insurers' 5.00 before the two card
    // amounts, then surcharges and discounts.
    EXPECT_EQ(testing::linesWith(text, "TOTALES"),
              (std::vector<std::string>{"TOTALES 16.10 2.70 3.00 4.40 5.00 0.10 6.60 0.30 0.25"}));
}

TEST_F(DailyCashForm, AFiscalListingNamesItsPoint) {
    auto f = form();
    choose(f->tipoInforme(), "FISCAL");
    choose(f->puntoVta(), "0002");
    f->consulta()->click();
    site.ui.printerDialog(true);
    f->listar()->click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(site.vars.XX(), "LISTADO FISCAL");
    // The point is held as a number, without the zeros of "0002", and is separate from `numerof`,
    // which has the 9 found in PUNTOFIS for it.
    EXPECT_EQ(site.vars.text("ptoVta"), "2");
    EXPECT_EQ(site.vars.get("numerof").display(), "9");
    ASSERT_TRUE(f->lastRun());
    EXPECT_EQ(f->lastRun()->document.pages.size(), 1u);
}

TEST_F(DailyCashForm, ACancelledPrinterChoicePreviewsNothing) {
    auto f = form();
    choose(f->tipoInforme(), "TODO");
    f->consulta()->click();
    site.ui.printerDialog(false);
    f->listar()->click();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
    // The last message is still the one of the query, so the cancelled listing did not announce
    // the end of a report.
    EXPECT_EQ(told().back().text, QStringLiteral("Caja Completada"));
    // The printer set-up is tried on the same form after the cancel; the single page set-up shown
    // comes from this button, since "Listar" asks through the printer dialog.
    site.ui.printerDialog(true);
    f->configImp()->click();
    EXPECT_EQ(site.ui.shown(Shown::Kind::PageSetup).size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DailyCashForm, AMissingCollectionsTableEndsTheConsultaNamingIt) {
    // Removed before the form is built. The form still opens, because it takes its cash from
    // TURNOS, and the gap only shows when the query reaches the collections.
    std::filesystem::remove(site.file(ListingSite::legacy("RECAJA")));
    auto f = form();
    choose(f->tipoInforme(), "TODO");
    f->consulta()->click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("RECAJA"), std::string::npos) << errors[0];
    // The query stopped before its closing message, and "Listar" stays disabled because there is
    // no completed query to print.
    EXPECT_TRUE(told().empty());
    EXPECT_FALSE(f->listar()->isEnabled());
}

}  // namespace
}  // namespace korvex::accounts::forms
