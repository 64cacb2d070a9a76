// The account statements II and III run as the operator runs them,
// offscreen over a fixture site: the month choice through the period table,
// the run to the previewed page (compared whole, and printed to PDF with its
// sums read back), the work table of III, and the messages.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "accounts/core/tables.h"
#include "accounts/forms/cli_cli03ne2.h"
#include "accounts/forms/cli_cli03nt2.h"
#include "accounts/forms/cli_reparticion.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "accounts/forms/tests/pdf_text.h"
#include "invoicing/core/tables.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/os/clock.h"
#include "platform/report/renderer.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;
using testing::ListingSite;

// The click is delivered synchronously, so the button's handler, with any list or dialog it opens,
// has finished when this returns. That is why answers are queued before the click and results are
// read right after it.
void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// A clock that stands still: now() gives the same moment however often it is asked, and sleepMs
// returns at once. tickMs stays at 0, so code that waited for the ticks to advance would not come
// back under it.
class FixedClock : public os::Clock {
  public:
    explicit FixedClock(os::DateTime at) : at_(at) {}
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return at_; }

  private:
    os::DateTime at_;
};

// The fixture writes TABLA, TABLAMES, CLIENTE and CTACLI into the site before a form opens. Each
// test then drives a form through its widgets, with the answers for lists queued in site.ui, and
// reads the outcome from lastRun(), the work table, or the messages that site.ui recorded.
class Statements : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock comes before any form is opened, because the year box is filled at opening and
        // the tests expect 2026 in it.
        os::setClock(&clock);
        tabla("N");
        table::Table tablames = site.create(ListingSite::legacy("TABLAMES"), tables::tablames());
        // TABFED and TABFEH are day and month without a year, so "0103" to "3103" is March. MES
        // holds the months of the monthly scheme and DIA those of the day scheme. MES has no row
        // "001", which the test of the missing month relies on, and its February ends on "2902" so
        // that the common year has something to correct.
        for (auto [cod, ren, fed, feh] :
             {std::tuple{"MES", "003", "0103", "3103"}, std::tuple{"MES", "002", "0102", "2902"},
              std::tuple{"DIA", "001", "2612", "2501"}}) {
            table::Record r = tablames.blankRecord();
            r.setString("TABCOD", cod);
            r.setString("TABREN", ren);
            r.setString("TABFED", fed);
            r.setString("TABFEH", feh);
            tablames.append(r);
        }
        table::Table cliente = site.create(ListingSite::legacy("CLIENTE"), tables::cliente());
        // Code order and name order differ on purpose: PEREZ is 0001 but comes after ALVAREZ,
        // 0002, by name. An expected page or work table with 0002 first therefore shows the order
        // by name.
        for (auto [code, name, trab] : {std::tuple{"0001", "PEREZ JUAN", "MUNICIPALIDAD"},
                                        std::tuple{"0002", "ALVAREZ ANA", "HOSPITAL"},
                                        std::tuple{"0003", "CARRIZO LUIS", "MUNICIPALIDAD"}}) {
            table::Record r = cliente.blankRecord();
            r.setString("CLICOD", code);
            r.setString("CLINOM", name);
            r.setString("CLITRAB", trab);
            cliente.append(r);
        }
        table::Table ctacli =
            site.create(ListingSite::legacy("CTACLI"), invoicing::tables::ctacli());
        struct Move {
            const char* code;
            const char* tip;
            int nro;
            const char* date;
            const char* mes;
            const char* debe;
            const char* habe;
        };
        // March 2026: PEREZ's sale, his credit note (credit stored negated)
        // and his receipt after the period; ALVAREZ's pending pre-sale, her
        // receipt and a "09" that has no type name; CARRIZO's February sale.
        const Move rows[] = {{"0001", "04", 101, "20260305", "      ", "1234.56", "0.00"},
                             {"0001", "11", 102, "20260320", "202603", "0.00", "-15.50"},
                             {"0001", "10", 103, "20260405", "202603", "0.00", "500.00"},
                             {"0002", "0X", 201, "20260310", "      ", "100.10", "0.00"},
                             {"0002", "10", 202, "20260331", "202603", "0.00", "0.44"},
                             {"0002", "09", 203, "20260302", "202603", "3.00", "0.00"},
                             {"0003", "04", 301, "20260215", "      ", "50.00", "0.00"}};
        // The sales and the pre-sale carry a blank CTAMES and are taken by their date, the credit
        // note and the receipts by their billing month. PEREZ's receipt of 05/04/2026 thus belongs
        // to March through its "202603", while CARRIZO's sale of 15/02/2026 stays out.
        for (const Move& x : rows) {
            table::Record r = ctacli.blankRecord();
            r.setString("CTACLI", x.code);
            r.setString("CTATIP", x.tip);
            r.setString("CTAPTEM", "0001");
            r.setDecimal("CTANRO", table::Decimal(x.nro, 0));
            r.setDate("CTAFECOP", x.date);
            r.setString("CTAMES", x.mes);
            // The parsed amount is dereferenced without a check, so every amount in the rows above
            // has to be valid decimal text.
            r.setDecimal("CTADEBE", *table::Decimal::parse(x.debe));
            r.setDecimal("CTAHABE", *table::Decimal::parse(x.habe));
            ctacli.append(r);
        }
        // Exceptions caught at the form boundary are collected in errors, and the tests assert
        // that it is empty after each action. The handler captures this fixture, so the previous
        // one is kept to be put back.
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    // Both globals point into this fixture, the handler through its capture and the clock through
    // its address. They have to be reset before the fixture is destroyed.
    void TearDown() override {
        korvex::forms::setErrorHandler(beforeHandler);
        os::setClock(nullptr);
    }

    // TABLA afresh: the title lines, the workplaces, the type names and the
    // scheme row (none with nullptr).
    void tabla(const char* cme) {
        // Creating the table again discards the rows of an earlier call, so a test can change the
        // scheme between two forms on the same site.
        table::Table t = site.create(ListingSite::legacy("TABLA"), shell::tables::tabla());
        ListingSite::addCode(t, "TTT", "000001", "FARMACIA DEL PUEBLO");
        ListingSite::addCode(t, "TTT", "000002", "SAN MARTIN 1234");
        ListingSite::addCode(t, "TTT", "000003", "CUIT 30-11111111-1");
        ListingSite::addCode(t, "REP", "000001", "MUNICIPALIDAD");
        ListingSite::addCode(t, "REP", "000002", "HOSPITAL");
        // The type codes are padded on the left to six places: "04" is found as "000004" and "0X"
        // as "00000X". "09" gets no row here, which keeps its movement out of statement III.
        ListingSite::addCode(t, "TIP", "000004", "FACTURA");
        ListingSite::addCode(t, "TIP", "00000X", "PREVENTA PENDIENTE");
        ListingSite::addCode(t, "TIP", "000010", "RECIBO");
        ListingSite::addCode(t, "TIP", "000011", "NOTA DE CREDITO");
        if (cme) {
            ListingSite::addCode(t, "CME", "000001", cme);
        }
    }

    // Opens and shows the form for the given statement and hands its ownership to the caller.
    std::unique_ptr<ListingForm> open(Statement s) {
        ListingForm* f = s == Statement::II ? open_cli_cli03ne2(site.services, &site.paths)
                                            : open_cli_cli03nt2(site.services, &site.paths);
        // The forms close themselves after a run. With delete-on-close left on, the form would be
        // gone before the test reads lastRun(), and the unique_ptr would delete it a second time.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        return std::unique_ptr<ListingForm>(f);
    }
    // The box is found by its object name, accent included. findChild gives nullptr for a name
    // that does not match, and the callers use the result unchecked.
    static QLineEdit* year(ListingForm& f) { return f.findChild<QLineEdit*>("Año"); }
    static QPushButton* monthButton(ListingForm& f) {
        return f.findChild<QPushButton*>("Mes y Año");
    }
    // "Mes y Año" with the year typed and the month picked (0 = ENE).
    void chooseMonth(ListingForm& f, const QString& aa, int month) {
        // The year has to be in its box before the click, since the period is worked out at that
        // moment. The pick is queued first too, because the click opens the list and waits for its
        // answer.
        year(f)->setText(aa);
        site.ui.pick(month);
        click(monthButton(f));
    }
    // The two period boxes as displayed, dd/mm/yyyy, first date first.
    static std::pair<std::string, std::string> dates(ListingForm& f) {
        return {f.dates()->Text1()->text().toStdString(), f.dates()->Text2()->text().toStdString()};
    }
    // The document printed to PDF and read back: the lines holding `what`.
    std::vector<std::string> pdfLines(const report::Document& doc, const std::string& what) {
        // The file name is fixed, so each call writes over the PDF of the one before. The lines
        // are returned by value and do not depend on the file afterwards.
        const QString pdf = QString::fromStdString((site.root() / "statement.pdf").string());
        QString error;
        EXPECT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
        return testing::linesWith(testing::pdfText(pdf), what);
    }

    // 27 March 2026: only its year matters to the expected values here, as the month is picked
    // from the list.
    FixedClock clock{os::DateTime{2026, 3, 27, 10, 0, 0}};
    ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

// Covers statement II from opening to print: the preset boxes, the month choice with one Esc, the
// variables it sets, and the sums per customer and overall.
TEST_F(Statements, StatementIIChoosesTheMonthAndPrintsOneLinePerCustomerThenCloses) {
    auto form = open(Statement::II);
    EXPECT_EQ(form->windowTitle(), "Resumen de Cuenta II");
    // The window offers no close button of its own.
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(year(*form)->text(), "2026");
    EXPECT_EQ(form->input("clD")->text(), "0001");
    EXPECT_EQ(form->input("clH")->text(), "9999");
    // In II the period can come only from "Mes y Año", so both date boxes refuse typing. Statement
    // III leaves them open for it.
    EXPECT_TRUE(form->dates()->Text1()->isReadOnly());
    EXPECT_TRUE(form->dates()->Text2()->isReadOnly());
    EXPECT_TRUE(form->dates()->Text1()->isEmptyDate());
    // Esc shows the list again; then March.
    site.ui.pick(std::nullopt).pick(2);
    // One click uses up both queued answers: the Esc brings the list up again and the second
    // showing takes index 2, March. Hence two recorded lists.
    click(monthButton(*form));
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto lists = site.ui.shown(Shown::Kind::PickList);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].title, "Seleccione con la Barra Resaltada y Presione <ENTER>");
    // The entries keep the blank after each abbreviation.
    EXPECT_EQ(lists[0].entries, (QStringList{"ENE ", "FEB ", "MAR ", "ABR ", "MAY ", "JUN ", "JUL ",
                                             "AGO ", "SEP ", "OCT ", "NOV ", "DIC "}));
    EXPECT_EQ(dates(*form), (std::pair<std::string, std::string>{"01/03/2026", "31/03/2026"}));
    EXPECT_EQ(site.vars.text("mes"), "03");
    EXPECT_EQ(site.vars.text("aa"), "2026");
    // The chosen row's TABFED as stored, without a year. With scheme "N" the row comes from MES.
    EXPECT_EQ(site.vars.text("_fed"), "0103");
    EXPECT_EQ(site.vars.text("_tipmes"), "MES");
    // A year typed after the choice changes nothing until "Mes y Año" again.
    year(*form)->setText("2025");
    // All the movements are dated or billed in 2026, so a run that took up the 2025 just typed
    // could not reach the count below.
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    // Seven movements less CARRIZO's February sale. The "09" is counted here although it has no
    // type name; statement III drops it.
    EXPECT_EQ(form->lastRun()->count, 6u);
    EXPECT_TRUE(form->lastRun()->workTable.empty());  // a temporary result
    EXPECT_FALSE(form->isVisible());
    const report::Document& doc = form->lastRun()->document;
    // The whole previewed page is compared with the stored dump, and the PDF lines below check the
    // sums independently of it.
    korvex::testing::expectGolden(korvex::testing::pageDump(doc), "cli03chr",
                                  KORVEX_TEST_SOURCE_DIR);
    // ALVAREZ 100.10 + 3.00 and 0.44; PEREZ 1,234.56 and -15.50 + 500.00.
    EXPECT_EQ(pdfLines(doc, "ALVAREZ"),
              (std::vector<std::string>{"0002 ALVAREZ ANA / HOSPITAL 103.10 0.44"}));
    EXPECT_EQ(pdfLines(doc, "PEREZ"),
              (std::vector<std::string>{"0001 PEREZ JUAN / MUNICIPALIDAD 1,234.56 484.50"}));
    // The customer sums added up: 103.10 + 1,234.56 = 1,337.66 and 0.44 + 484.50 = 484.94. The
    // negated credit note lowers the second column.
    EXPECT_EQ(pdfLines(doc, "TOTAL GENERAL"),
              (std::vector<std::string>{"TOTAL GENERAL (6 movimientos) 1,337.66 484.94"}));
}

// Covers statement III from the month choice to the print, with the columns and rows of the work
// table checked one by one.
TEST_F(Statements, StatementIIIListsEachNamedVoucherUnderItsCustomerIntoItsWorkTable) {
    auto form = open(Statement::III);
    EXPECT_EQ(form->windowTitle(), "Resumen de Cuenta III");
    EXPECT_FALSE(form->dates()->Text1()->isReadOnly());
    chooseMonth(*form, "2026", 2);
    ASSERT_TRUE(errors.empty()) << errors.front();
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    EXPECT_FALSE(form->isVisible());
    // The "09" has no type name: five vouchers, in the work table too.
    EXPECT_EQ(form->lastRun()->count, 5u);
    EXPECT_EQ(site.workRows("tcli03chr"), 5u);
    {
        // Row by row, in the result's order and with the sources' widths.
        table::Table t = table::Table::open(site.file("\\korvex\\data\\tcli03chr"));
        std::vector<std::string> fields;
        // Each field becomes its name and width, such as "CLICOD 4", so a change in order or
        // length shows up in the comparison.
        for (const table::FieldLayout& f : t.fields()) {
            fields.push_back(f.def.name + " " + std::to_string(f.def.length));
        }
        EXPECT_EQ(fields,
                  (std::vector<std::string>{"CLICOD 4", "CLINOM 30", "CLITRAB 40", "CTACLI 4",
                                            "CTANRO 8", "CTATIP 2", "CTAFECOP 8", "CTAMES 6",
                                            "CTADEBE 10", "CTAHABE 10", "DETALLE 30"}));
        std::vector<std::string> rows;
        for (bool on = t.first(); on; on = t.next()) {
            const table::Record& r = t.record();
            // CTAMES is read raw to keep its six blanks for the sales. DETALLE is trimmed on the
            // right, since it is stored padded to its 30 characters.
            rows.push_back(std::string(r.raw("CLICOD")) + "|" + r.getDecimal("CTANRO").toString() +
                           "|" + r.getDate("CTAFECOP") + "|" + std::string(r.raw("CTAMES")) + "|" +
                           r.getDecimal("CTADEBE").toString() + "|" +
                           r.getDecimal("CTAHABE").toString() + "|" +
                           std::string(table::trimRight(r.raw("DETALLE"))));
        }
        EXPECT_EQ(rows, (std::vector<std::string>{
                            "0002|201|20260310|      |100.10|0.00|PREVENTA PENDIENTE",
                            "0002|202|20260331|202603|0.00|0.44|RECIBO",
                            "0001|101|20260305|      |1234.56|0.00|FACTURA",
                            "0001|102|20260320|202603|0.00|-15.50|NOTA DE CREDITO",
                            "0001|103|20260405|202603|0.00|500.00|RECIBO",
                        }));
    }
    const report::Document& doc = form->lastRun()->document;
    korvex::testing::expectGolden(korvex::testing::pageDump(doc), "cli03chr2",
                                  KORVEX_TEST_SOURCE_DIR);
    EXPECT_EQ(pdfLines(doc, "NOTA DE CREDITO"),
              (std::vector<std::string>{"20/03/2026 11 NOTA DE CREDITO 102 0.00 -15.50"}));
    // The mixed case "Total 000" picks the customer totals, whose codes both begin with 000, and
    // leaves out the line in capitals.
    EXPECT_EQ(pdfLines(doc, "Total 000"),
              (std::vector<std::string>{"Total 0002 ALVAREZ ANA 100.10 0.44",
                                        "Total 0001 PEREZ JUAN 1,234.56 484.50"}));
    // Exactly 3.00 less than the 1,337.66 of statement II, the amount of the "09" left out here.
    EXPECT_EQ(pdfLines(doc, "TOTAL GENERAL"),
              (std::vector<std::string>{"TOTAL GENERAL (5 comprobantes) 1,334.66 484.94"}));
}

// Typed dates alone are refused with a message and the form closes. Once a month has been chosen,
// the dates can be changed by hand and the run uses them.
TEST_F(Statements, StatementIIIOnTypedDatesOnlyAfterAMonthWasChosen) {
    auto form = open(Statement::III);
    // Typed dates but no month: the billing-month types have nothing to compare with.
    form->dates()->Text1()->setDate(report::Date{"20260301"});
    form->dates()->Text2()->setDate(report::Date{"20260331"});
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "TIENE QUE SELECCIONAR EL PERIODO");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
    EXPECT_FALSE(form->isVisible());

    // After the month, an emptied first date lets in CARRIZO's February sale.
    auto again = open(Statement::III);
    chooseMonth(*again, "2026", 2);
    // The month stays chosen while the lower limit is removed, so the five named vouchers are
    // joined by the sale of 15/02/2026, which makes six.
    again->dates()->Text1()->setDate(report::Date{});
    click(again->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(again->lastRun() && again->lastRun()->previewed);
    EXPECT_EQ(site.workRows("tcli03chr"), 6u);
}

// Statement II refuses a run without a period just as III does: one message, no preview, and the
// form closes.
TEST_F(Statements, WithoutAPeriodNothingIsSelectedAndTheFormCloses) {
    auto form = open(Statement::II);
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "TIENE QUE SELECCIONAR EL PERIODO");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
    EXPECT_FALSE(form->isVisible());
}

// A failed choice must not wipe or half fill the period: after the message, the boxes still hold
// March from the first choice. The DIA row for January exists but is not used under scheme "N".
TEST_F(Statements, AMonthWithoutItsRowLeavesThePeriodAsItWas) {
    auto form = open(Statement::II);
    chooseMonth(*form, "2026", 2);
    chooseMonth(*form, "2026", 0);  // the monthly scheme has no January row
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "TABLA DE MESES NO ENCONTRADA...");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL KORVEX");
    EXPECT_EQ(dates(*form), (std::pair<std::string, std::string>{"01/03/2026", "31/03/2026"}));
}

// The scheme is read from TABLA when the form opens, so each case rewrites the table first and
// then opens a form of its own.
TEST_F(Statements, TheSchemeRowAtOpeningDatesTheMonth) {
    struct Case {
        const char* cme;  // nullptr: no scheme row
        int month;
        const char* year;
        std::pair<std::string, std::string> dates;
        // Whether the missing scheme row is expected to be reported at opening.
        bool told;
    } cases[] = {
        // The day scheme's January begins in the December before.
        {"S", 0, "2026", {"26/12/2025", "25/01/2026"}, false},
        // 29/02 in a common year is 28/02, in a leap year itself.
        {"N", 1, "2026", {"01/02/2026", "28/02/2026"}, false},
        {"N", 1, "2028", {"01/02/2028", "29/02/2028"}, false},
        // Without the row: told once, at opening, and the monthly scheme.
        {nullptr, 2, "2026", {"01/03/2026", "31/03/2026"}, true},
    };
    for (const Case& c : cases) {
        tabla(c.cme);
        // site.ui keeps what it showed in earlier cases, so only the growth of the list counts for
        // this one.
        const std::size_t waitsBefore = site.ui.shown(Shown::Kind::Wait).size();
        auto form = open(Statement::II);
        auto waits = site.ui.shown(Shown::Kind::Wait);
        ASSERT_EQ(waits.size() - waitsBefore, c.told ? 1u : 0u) << c.month << " " << c.year;
        if (c.told) {
            EXPECT_EQ(waits.back().text, "NO SE ENCONTRO CONTROL DE MESES");
        }
        chooseMonth(*form, c.year, c.month);
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(dates(*form), c.dates) << c.month << " " << c.year;
    }
    // The missing row is reported as a wait notice, not as a message box, and none of the four
    // months lacks its TABLAMES row.
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Message).empty());
}

// Choosing a workplace through the picker restricts the statement to the customers who belong to
// it.
TEST_F(Statements, AWorkplaceLeavesOutTheOtherWorkplacesCustomers) {
    auto form = open(Statement::II);
    chooseMonth(*form, "2026", 2);
    auto* choice = form->findChild<QComboBox*>("Selecciona Reparticion");
    ASSERT_NE(choice, nullptr);
    // The picker runs modally and blocks the line that opens it. The timer is therefore set
    // beforehand and fires inside the dialog's own event loop, where it accepts the highlighted
    // first row, MUNICIPALIDAD.
    QTimer::singleShot(0, [] {
        click(dynamic_cast<cli_reparticion*>(QApplication::activeModalWidget())->aceptar());
    });
    choice->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it to open the picker.
    emit choice->activated(1);
    EXPECT_EQ(form->findChild<QLineEdit*>("reparticion")->text().trimmed(), "MUNICIPALIDAD");
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun());
    // CARRIZO works at MUNICIPALIDAD as well, but his only sale is of February.
    EXPECT_EQ(form->lastRun()->count, 3u);  // PEREZ's sale, credit note and receipt
}

// From 0003 to 0001 no code fits. That is an empty result and not an error: the work table is left
// with no rows, the page is previewed with zero totals, and no message appears.
TEST_F(Statements, AReversedCodeRangePreviewsAnEmptyStatement) {
    auto form = open(Statement::III);
    chooseMonth(*form, "2026", 2);
    form->input("clD")->setText("0003");
    form->input("clH")->setText("0001");
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    EXPECT_EQ(form->lastRun()->count, 0u);
    EXPECT_EQ(site.workRows("tcli03chr"), 0u);
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Message).empty());
    EXPECT_EQ(pdfLines(form->lastRun()->document, "TOTAL GENERAL"),
              (std::vector<std::string>{"TOTAL GENERAL (0 comprobantes) 0.00 0.00"}));
}

// Checks only that both names are registered for the menu; no form is opened.
TEST(StatementForms, TheMenuOpensThem) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    EXPECT_TRUE(registry.has("cli_cli03ne2"));
    EXPECT_TRUE(registry.has("cli_cli03nt2"));
}

}  // namespace
}  // namespace korvex::accounts::forms
