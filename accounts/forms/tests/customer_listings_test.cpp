// The workplace picker, the customer list and the birthday alert run as the
// operator runs them, offscreen over a fixture site: what the picker hands
// back, the pages previewed, and the messages.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/core/tables.h"
#include "accounts/forms/cli_cli06.h"
#include "accounts/forms/cli_cli075.h"
#include "accounts/forms/cli_liscli.h"
#include "accounts/forms/cli_reparticion.h"
#include "accounts/forms/cumplealerta.h"
#include "accounts/forms/frm_cli080.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "accounts/forms/tests/pdf_text.h"
#include "invoicing/core/tables.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/os/clock.h"
#include "platform/report/renderer.h"
#include "stock/core/tables.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::Shown;

// Runs `answer` on the modal dialog once it is shown (from inside its exec).
void whenModal(std::function<void(QWidget*)> answer) {
    // The zero timer fires only once an event loop runs, which is the dialog's own exec, so this
    // has to be called before the line that opens the dialog. The answer is captured by value
    // because whenModal has returned by then, and the active dialog is looked up when the timer
    // fires.
    QTimer::singleShot(0, [answer] { answer(QApplication::activeModalWidget()); });
}

// Returns after the button's handler is done, including any modal dialog it ran. Answers to such
// dialogs must be arranged first.
void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// Holds the date still for the tests that depend on today, such as the birthday alert. Sleeping
// returns at once and the ticks do not advance.
class FixedClock : public os::Clock {
  public:
    explicit FixedClock(os::DateTime at) : at_(at) {}
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return at_; }

  private:
    os::DateTime at_;
};

// One CLIENTE row as the fixture stores it. clifecnac is yyyymmdd or empty, and a row marked
// deleted is appended and then deleted, so that the listings have one to skip.
struct Customer {
    const char* clicod;
    const char* clinom;
    const char* clidom;
    const char* clitel1;
    const char* clitrab;
    const char* clifecnac;
    bool deleted = false;
};

// Stored in neither code nor name order, so a sorted listing can be told from an unsorted one. Two
// live customers have their birthday on 27 February, and so does the deleted one. ZAPATA has
// neither workplace nor birth date, and one workplace is the beginning of another, which separates
// matching by prefix from matching in full.
const Customer kCustomers[] = {
    {"0003", "CARRIZO LUIS", "BELGRANO 10", "4211111", "MUNICIPALIDAD", "19700227"},
    {"0001", "PEREZ JUAN", "MITRE 200", "4222222", "MUNICIPALIDAD DE CAPITAL", "19800227"},
    {"0002", "ALVAREZ ANA", "SARMIENTO 5", "", "HOSPITAL", "19900228"},
    {"0010", "BORRADO", "", "", "HOSPITAL", "19700227", true},
    {"0004", "ZAPATA EVA", "ROCA 77", "4233333", "", ""},
};

// The expected values look customers up here. Both an unknown code such as "0099" and the deleted
// "0010" give nullptr; otherwise the pointer leads into the constant array and stays valid.
const Customer* liveCustomer(std::string_view code) {
    for (const Customer& c : kCustomers) {
        if (code == c.clicod && !c.deleted) {
            return &c;
        }
    }
    return nullptr;
}

// Receipts of March 2026 and around it: 1,234.56 + 0.44 = 1,235.00; the
// sale, the receipt after the period and the unknown customer's are not listed.
struct Receipt {
    // Code and date are std::string because the test over several pages builds them at run time;
    // literals would do for the fixed rows.
    std::string code;
    const char* tip;
    int nro;
    std::string date;
    std::int64_t cents;
    // The expectation only, not written to the table.
    bool listed;
};
// Each unlisted row fails on one point: the type 04, the date 01/04/2026, or the customer 0099,
// who is not in CLIENTE. The two listed ones lie on the first and last day of March, so both
// limits are shown to be inclusive.
const Receipt kReceipts[] = {{"0001", "10", 101, "20260301", 123456, true},
                             {"0001", "04", 102, "20260305", 99900, false},
                             {"0002", "10", 103, "20260331", 44, true},
                             {"0002", "10", 104, "20260401", 500, false},
                             {"0099", "10", 105, "20260310", 700, false}};

// Movements of 27/02/2026: a pending pre-sale 0X and a closed one 0I of
// PEREZ, a credit note of CARRIZO stored negated, a receipt of ALVAREZ; the
// 05 and the other day's sale are not listed.
struct Move {
    const char* code;
    const char* tip;
    const char* date;
    // Amounts are whole cents, so the sums computed in the tests are exact. 10010 is 100.10.
    std::int64_t debeCents;
    std::int64_t habeCents;
    bool listed;
};
const Move kDaysMoves[] = {
    {"0001", "0X", "20260227", 10010, 0, true},  {"0001", "0I", "20260227", 2000, 0, true},
    {"0003", "11", "20260227", 0, -1550, true},  {"0002", "10", "20260227", 0, 4000, true},
    {"0001", "05", "20260227", 99900, 0, false}, {"0001", "04", "20260228", 99900, 0, false}};

// MOVIM lines at 12.50 each: PEREZ's credit note and pending pre-sale of
// March, and another customer's sale.
struct Product {
    const char* codigo;
    const char* nombre;
};
const Product kProducts[] = {{"0000001", "ASPIRINA"}, {"0000002", "JARABE"}};
struct Line {
    const char* tip;
    int nro;
    const char* fec;
    const char* art;
    const char* cli;
};
// Stored as 30, 12, 20, so the order by voucher number has to come from the listing: 12 and 30 for
// customer 0001, and 12, 20, 30 for everybody.
const Line kLines[] = {{"11", 30, "20260310", "0000001", "0001"},
                       {"0X", 12, "20260301", "0000002", "0001"},
                       {"04", 20, "20260311", "0000001", "0002"}};
// In cents; written with two decimals it is stored as 12.50.
constexpr std::int64_t kLinePriceCents = 1250;

// yyyymmdd as printed, dd/mm/yyyy.
std::string shownDate(std::string_view ymd) {
    // Cuts by position, so "20260227" gives "27/02/2026". The text must have its eight digits: on
    // an empty one, substr would throw.
    return std::string(ymd.substr(6, 2)) + "/" + std::string(ymd.substr(4, 2)) + "/" +
           std::string(ymd.substr(0, 4));
}

// A row's printed fields as the PDF text reads them back, blanks squeezed.
std::string printedRow(std::initializer_list<std::string> fields) {
    // An empty field adds just one more blank, which the squeezing removes. ALVAREZ without a
    // telephone therefore reads as on the page, where the column is simply blank.
    std::string out;
    for (const std::string& f : fields) {
        out += f + " ";
    }
    return testing::squeezed(out);
}

// The fixture fills the site with workplaces and customers. Movements and stock lines are added
// only by the tests that need them, through addCtacli and addLines, and the run... helpers carry
// one listing from its screen to the previewed document.
class CustomerListings : public ::testing::Test {
  protected:
    void SetUp() override {
        // The TABLA the site already holds is opened and added to, not created again, so the rows
        // it came with are kept.
        table::Table tabla = table::Table::open(site.file(testing::ListingSite::legacy("TABLA")),
                                                shell::tables::tabla());
        // Table order differs from key order: the picker keeps table order.
        testing::ListingSite::addCode(tabla, "REP", "000009", "MUNICIPALIDAD");
        testing::ListingSite::addCode(tabla, "REP", "000001", "HOSPITAL");
        testing::ListingSite::addCode(tabla, "REP", "000002", "ESCUELA");
        table::Table cliente =
            site.create(testing::ListingSite::legacy("CLIENTE"), tables::cliente());
        for (const Customer& c : kCustomers) {
            table::Record r = cliente.blankRecord();
            r.setString("CLICOD", c.clicod);
            r.setString("CLINOM", c.clinom);
            r.setString("CLIDOM", c.clidom);
            r.setString("CLITEL1", c.clitel1);
            r.setString("CLITRAB", c.clitrab);
            r.setDate("CLIFECNAC", c.clifecnac);
            cliente.append(r);
            // The deletion acts on the row just appended, so it has to follow the append directly.
            if (c.deleted) {
                cliente.deleteRecord();
            }
        }
        // The picker hands its choice back in this variable. It starts as one blank, which differs
        // from both a chosen workplace and the empty text of a picker without rows.
        site.vars.declare("selrepa", report::Value::text(" "));
        // Exceptions caught at the form boundary land in errors, where the tests look after each
        // action. The lambda captures the fixture, so TearDown has to put the old handler back.
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override {
        korvex::forms::setErrorHandler(beforeHandler);
        // The fixed clocks are local to their tests. Resetting the pointer here keeps a later test
        // from asking a clock that no longer exists.
        os::setClock(nullptr);
    }

    // CTACLI created empty once, then appended to.
    table::Table ctacli() {
        const std::string name = testing::ListingSite::legacy("CTACLI");
        // Creating the table again would start it empty. The test of all listings adds receipts
        // and then movements to the same CTACLI, so the second call has to open what the first one
        // made.
        if (!std::filesystem::exists(site.file(name))) {
            return site.create(name, invoicing::tables::ctacli());
        }
        return table::Table::open(site.file(name), invoicing::tables::ctacli());
    }
    // Takes a half-open range of pointers, which serves the constant array as well as the vector
    // of the test over several pages. The overload for Move is chosen by the pointer type.
    void addCtacli(const Receipt* begin, const Receipt* end) {
        table::Table t = ctacli();
        for (const Receipt* x = begin; x != end; ++x) {
            table::Record r = t.blankRecord();
            r.setString("CTACLI", x->code);
            r.setString("CTATIP", x->tip);
            r.setString("CTAPTEM", "0001");
            r.setDecimal("CTANRO", table::Decimal(x->nro, 0));
            r.setDate("CTAFECOP", x->date);
            // The cents become an amount with two decimals: 123456 is stored as 1234.56.
            r.setDecimal("CTAHABE", table::Decimal(x->cents, 2));
            t.append(r);
        }
    }
    // The day's movements carry both amounts but no voucher number, since the listing they feed
    // does not print one.
    void addCtacli(const Move* begin, const Move* end) {
        table::Table t = ctacli();
        for (const Move* x = begin; x != end; ++x) {
            table::Record r = t.blankRecord();
            r.setString("CTACLI", x->code);
            r.setString("CTATIP", x->tip);
            r.setDate("CTAFECOP", x->date);
            r.setDecimal("CTADEBE", table::Decimal(x->debeCents, 2));
            r.setDecimal("CTAHABE", table::Decimal(x->habeCents, 2));
            t.append(r);
        }
    }
    // Writes the products and the voucher lines that refer to them by code. Both tables are
    // created here, so a second call on the same site would start them over.
    void addLines() {
        table::Table stock =
            site.create(testing::ListingSite::legacy("STOCK"), stock::tables::stock());
        for (const Product& p : kProducts) {
            table::Record r = stock.blankRecord();
            r.setString("CODIGO", p.codigo);
            r.setString("NOMBRE", p.nombre);
            r.setString("PRESENTA", "X 20");
            stock.append(r);
        }
        table::Table movim =
            site.create(testing::ListingSite::legacy("MOVIM"), invoicing::tables::movim());
        for (const Line& x : kLines) {
            table::Record r = movim.blankRecord();
            r.setString("MOVTIP", x.tip);
            r.setDecimal("MOVNRO", table::Decimal(x.nro, 0));
            r.setDate("MOVFEC", x.fec);
            r.setString("MOVART", x.art);
            r.setString("MOVCLI", x.cli);
            // A quantity of one for each line; the expected rows print this "1" next to the price.
            r.setDecimal("MOVCAN", table::Decimal(1, 0));
            r.setDecimal("MOVPUN", table::Decimal(kLinePriceCents, 2));
            movim.append(r);
        }
    }

    // The listings run as the operator runs them; each hands back its previewed document.
    report::Document runCustomerList(bool byName) {
        // The workplace choice stays at its preset "No", so every live customer is listed and no
        // picker opens.
        cli_liscli form(site.services, &site.paths);
        form.porNombre()->setChecked(byName);
        form.porCodigo()->setChecked(!byName);
        click(form.runButton());
        EXPECT_TRUE(form.lastPrint() && form.lastPrint()->previewed);
        // If the run left nothing, an empty document goes back, so the caller's comparisons fail
        // without a null being dereferenced.
        return form.lastPrint() ? form.lastPrint()->document : report::Document{};
    }
    report::Document runBirthdays() {
        // The alert closes after printing and may delete itself. The QPointer turns null in that
        // case, and deleting null does nothing; if the form is still there, it is deleted here.
        // Today's date comes from the clock, which the caller must have set.
        QPointer<QWidget> form(new cumplealerta(site.services, &site.paths));
        form->show();
        click(static_cast<cumplealerta*>(form.data())->runButton());
        delete form.data();
        // The form may be gone by now, so its document is taken from the recorded previews. They
        // pile up over the whole test, and the last one belongs to this run.
        auto previews = site.ui.shown(Shown::Kind::Preview);
        EXPECT_FALSE(previews.empty());
        return previews.empty() ? report::Document{} : previews.back().document;
    }
    // Both dates are yyyymmdd and become the limits of the period.
    report::Document runReceipts(const char* fed, const char* feh) {
        korvex::forms::ListingForm form(cli_cli075(&site.paths), site.services);
        form.dates()->Text1()->setDate(report::Date{fed});
        form.dates()->Text2()->setDate(report::Date{feh});
        testing::ListingSite::run(form);
        EXPECT_TRUE(form.lastRun() && form.lastRun()->previewed);
        return form.lastRun() ? form.lastRun()->document : report::Document{};
    }
    // Code and name go straight into their boxes, without the lookup that Enter would start. The
    // period is fixed to March 2026, and an empty code lists the lines of every customer.
    report::Document runItemsBought(const char* code, const char* name) {
        std::unique_ptr<korvex::forms::ListingForm> form(
            open_cli_cli06(site.services, &site.paths));
        form->dates()->Text1()->setDate(report::Date{"20260301"});
        form->dates()->Text2()->setDate(report::Date{"20260331"});
        form->input("cdl")->setText(code);
        form->input("nom")->setText(name);
        click(form->runButton());
        EXPECT_TRUE(form->lastRun() && form->lastRun()->previewed);
        return form->lastRun() ? form->lastRun()->document : report::Document{};
    }
    // The caller owns the form. It closes itself after a run, so delete-on-close is switched off
    // to keep lastRun() readable and the caller's delete the only one.
    korvex::forms::ListingForm* openDaysMoves() {
        auto* f =
            static_cast<korvex::forms::ListingForm*>(open_frm_cli080(site.services, &site.paths));
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        return f;
    }
    report::Document runDaysMoves(const char* date) {
        std::unique_ptr<korvex::forms::ListingForm> form(openDaysMoves());
        form->date("fed")->setDate(report::Date{date});
        click(form->runButton());
        EXPECT_TRUE(form->lastRun() && form->lastRun()->previewed);
        return form->lastRun() ? form->lastRun()->document : report::Document{};
    }

    // `doc` printed to PDF and read back as text.
    std::string printed(const report::Document& doc, const std::string& name) {
        // The name keeps the PDFs of one test apart in the site's folder.
        const QString pdf = QString::fromStdString((site.root() / (name + ".pdf")).string());
        QString error;
        EXPECT_TRUE(report::Renderer::writePdf(doc, pdf, &error)) << error.toStdString();
        return testing::pdfText(pdf);
    }

    testing::ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

// Accepting without touching the list takes the highlighted first row. In table order that is
// MUNICIPALIDAD, code 000009; by code it would have been HOSPITAL.
TEST_F(CustomerListings, ThePickerHandsBackTheFirstWorkplaceInTableOrderAsStored) {
    cli_reparticion picker(site.vars, shell::kLegacyDataFolder, site.paths);
    EXPECT_EQ(picker.windowTitle(), "cli_reparticion");
    EXPECT_EQ(picker.aceptar()->text(), "Aceptar");
    // The picker is not on screen yet, so isVisible would be false for any of its buttons.
    // isVisibleTo tells whether the button would appear along with it.
    EXPECT_FALSE(picker.cerrar()->isVisibleTo(&picker));
    ASSERT_EQ(picker.reparti().rowCount(), 3u);
    whenModal([](QWidget* w) {
        auto* p = dynamic_cast<cli_reparticion*>(w);
        ASSERT_NE(p, nullptr);
        click(p->aceptar());
    });
    EXPECT_TRUE(picker.run());
    // tabdat is 40 wide: the trailing blanks come with it.
    EXPECT_EQ(site.vars.text("selrepa"), "MUNICIPALIDAD" + std::string(27, ' '));
}

TEST_F(CustomerListings, ThePickerIgnoresEscAndTakesEnterOnTheHighlightedRow) {
    cli_reparticion picker(site.vars, shell::kLegacyDataFolder, site.paths);
    // Rows count from 0, so this highlights ESCUELA, the third.
    picker.list()->setCurrentRow(2);
    whenModal([](QWidget* w) {
        auto* p = dynamic_cast<cli_reparticion*>(w);
        ASSERT_NE(p, nullptr);
        QTest::keyClick(p, Qt::Key_Escape);
        EXPECT_TRUE(p->isVisible());  // Esc is no way out
        p->close();
        EXPECT_TRUE(p->isVisible());  // nor the window manager's close
        // Enter goes to the list, where it accepts the highlighted row and ends the dialog, so
        // run() below returns.
        QTest::keyClick(p->list(), Qt::Key_Return);
    });
    EXPECT_TRUE(picker.run());
    EXPECT_EQ(table::trimRight(site.vars.text("selrepa")), "ESCUELA");
}

TEST_F(CustomerListings, ThePickerWithoutWorkplaceRowsHandsBackAnEmptyText) {
    // Creating TABLA again drops the workplaces that SetUp added.
    site.create(testing::ListingSite::legacy("TABLA"), shell::tables::tabla());
    cli_reparticion picker(site.vars, shell::kLegacyDataFolder, site.paths);
    EXPECT_EQ(picker.reparti().rowCount(), 0u);
    whenModal([](QWidget* w) { click(dynamic_cast<cli_reparticion*>(w)->aceptar()); });
    picker.run();
    // The variable held a blank before, so the empty text shows that the picker did write it.
    EXPECT_EQ(site.vars.text("selrepa"), "");
}

// Covers the screen's presets, the order by name and the printed page, and checks that the screen
// stays open.
TEST_F(CustomerListings, TheCustomerListByNameWithEveryLiveCustomer) {
    cli_liscli form(site.services, &site.paths);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Listado Clientes Cte.Cte");
    EXPECT_TRUE(form.porCodigo()->isChecked());
    EXPECT_EQ(form.reparticion()->currentText(), "No");
    EXPECT_FALSE(form.workplace()->isEnabled());
    form.porNombre()->setChecked(true);
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastPrint() && form.lastPrint()->previewed);
    // Five rows are stored and one is deleted.
    EXPECT_EQ(form.lastPrint()->count, 4u);
    EXPECT_EQ(site.vars.text("tip_listado"), "ALFABETICO");
    EXPECT_TRUE(form.isVisible());  // stays open for another run
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastPrint()->document),
                                  "cli_liscli", KORVEX_TEST_SOURCE_DIR);
}

TEST_F(CustomerListings, TheCustomerListOfAWorkplaceListsTheWorkplacesItBegins) {
    cli_liscli form(site.services, &site.paths);
    // Setting the choice opens nothing yet: this screen asks for the workplace when the run button
    // is clicked. The answer can therefore be prepared on the next line, before the click.
    form.reparticion()->setCurrentIndex(1);
    whenModal([](QWidget* w) { click(dynamic_cast<cli_reparticion*>(w)->aceptar()); });
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.workplace()->text().trimmed(), "MUNICIPALIDAD");
    EXPECT_TRUE(form.workplace()->isEnabled());
    ASSERT_TRUE(form.lastPrint() && form.lastPrint()->previewed);
    EXPECT_EQ(form.lastPrint()->count, 2u);  // MUNICIPALIDAD and MUNICIPALIDAD DE CAPITAL
    // The order by code was left as preset, and it gives this text where the order by name gives
    // "ALFABETICO".
    EXPECT_EQ(site.vars.text("tip_listado"), "NUMERICO");
}

// A workplace that no customer has is reported, and no page is shown.
TEST_F(CustomerListings, AWorkplaceWithoutCustomersTellsAndPreviewsNothing) {
    cli_liscli form(site.services, &site.paths);
    form.reparticion()->setCurrentIndex(1);
    whenModal([](QWidget* w) {
        auto* p = dynamic_cast<cli_reparticion*>(w);
        p->list()->setCurrentRow(2);  // ESCUELA
        click(p->aceptar());
    });
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Reparticion sin Clientes");
    EXPECT_EQ(messages[0].title, "Mensajes del Sistema");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
}

// A table with no customers at all differs from a workplace without any: there is no message, and
// an empty list is previewed.
TEST_F(CustomerListings, AnEmptyCustomerTablePreviewsAnEmptyList) {
    site.create(testing::ListingSite::legacy("CLIENTE"), tables::cliente());
    cli_liscli form(site.services, &site.paths);
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Message).empty());
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
}

TEST_F(CustomerListings, TheBirthdayAlertListsTodaysAndClosesAfterPrinting) {
    FixedClock clock({2026, 2, 27, 9, 0, 0});
    // The clock has to be set before the form is built, since the form takes today's date for its
    // box and its list at opening.
    os::setClock(&clock);
    // Allocated with new because the form may delete itself when it closes after printing.
    auto* form = new cumplealerta(site.services, &site.paths);
    form->show();
    EXPECT_EQ(form->windowTitle(), "Cumple Alerta");
    EXPECT_EQ(form->fecha()->text(), "27/02/2026");
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(form->list()->model(), nullptr);
    EXPECT_EQ(form->list()->model()->rowCount(), 2);  // not the deleted one
    // The answer for the printer dialog is queued first, as the click on the printer button waits
    // for it.
    site.ui.printerDialog(true);
    click(form->printerButton());
    EXPECT_EQ(site.ui.shown(Shown::Kind::PageSetup).size(), 1u);
    QPointer<QWidget> alive(form);
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto previews = site.ui.shown(Shown::Kind::Preview);
    ASSERT_EQ(previews.size(), 1u);
    korvex::testing::expectGolden(korvex::testing::pageDump(previews[0].document), "cumplealerta",
                                  KORVEX_TEST_SOURCE_DIR);
    // Either end is accepted: the form has deleted itself, or it is only hidden and is deleted
    // here.
    if (alive) {
        EXPECT_FALSE(alive->isVisible());
        delete alive.data();
    }
}

TEST_F(CustomerListings, TheBirthdayAlertOfADayWithoutBirthdaysPreviewsAnEmptyPage) {
    // No customer has a birthday on 1 March; the nearest is ALVAREZ on 28 February.
    FixedClock clock({2026, 3, 1, 9, 0, 0});
    os::setClock(&clock);
    cumplealerta form(site.services, &site.paths);
    EXPECT_EQ(form.list()->model()->rowCount(), 0);
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Message).empty());
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
}

// Two of the five stored receipts qualify, and both the work table and the page have to show them.
TEST_F(CustomerListings, TheReceiptsOfAPeriodGoToTheirWorkTableAndPage) {
    addCtacli(std::begin(kReceipts), std::end(kReceipts));
    korvex::forms::ListingForm form(cli_cli075(&site.paths), site.services);
    EXPECT_EQ(form.windowTitle(), "Lista de Recibos");
    form.dates()->Text1()->setDate(report::Date{"20260301"});
    form.dates()->Text2()->setDate(report::Date{"20260331"});
    testing::ListingSite::run(form);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form.lastRun() && form.lastRun()->previewed);
    EXPECT_EQ(site.workRows("tcli075"), 2u);
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastRun()->document), "cli075",
                                  KORVEX_TEST_SOURCE_DIR);
}

// Adds the movements of 27/02/2026 on top of the customers from the base fixture, for the tests
// that need no other rows in CTACLI.
class DaysMovements : public CustomerListings {
  protected:
    void SetUp() override {
        // The base SetUp does not run by itself once it is overridden; without this call there
        // would be no customers or workplaces.
        CustomerListings::SetUp();
        addCtacli(std::begin(kDaysMoves), std::end(kDaysMoves));
    }
    korvex::forms::ListingForm* open() { return openDaysMoves(); }
};

TEST_F(DaysMovements, TheDaysMovementsByNameThenTheScreenCloses) {
    std::unique_ptr<korvex::forms::ListingForm> form(open());
    EXPECT_EQ(form->windowTitle(), "Listado Ventas Diarias de Ctas Corrientes");
    EXPECT_FALSE(form->date("fed")->isEmptyDate());  // preset to today
    form->date("fed")->setDate(report::Date{"20260227"});
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    // Four of the six movements: the type 05 and the sale of 28/02/2026 stay out.
    EXPECT_EQ(form->lastRun()->count, 4u);
    EXPECT_FALSE(form->isVisible());
    korvex::testing::expectGolden(korvex::testing::pageDump(form->lastRun()->document), "cli080chr",
                                  KORVEX_TEST_SOURCE_DIR);
}

// Unlike the customer list, this screen opens the picker as soon as the choice is made, and it
// compares workplaces in full rather than by their beginning.
TEST_F(DaysMovements, SiPicksAWorkplaceAtOnceAndKeepsItsCustomers) {
    std::unique_ptr<korvex::forms::ListingForm> form(open());
    form->date("fed")->setDate(report::Date{"20260227"});
    auto* choice = form->findChild<QComboBox*>("Selecciona Reparticion");
    ASSERT_NE(choice, nullptr);
    // Prepared before the signal below, which opens the picker and does not return until it is
    // answered.
    whenModal([](QWidget* w) { click(dynamic_cast<cli_reparticion*>(w)->aceptar()); });
    choice->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, so after setCurrentIndex the test
    // emits it itself.
    emit choice->activated(1);
    EXPECT_EQ(form->findChild<QLineEdit*>("reparticion")->text().trimmed(), "MUNICIPALIDAD");
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    // CARRIZO's MUNICIPALIDAD; PEREZ's "MUNICIPALIDAD DE CAPITAL" differs
    // within the 40 characters both have.
    ASSERT_TRUE(form->lastRun());
    EXPECT_EQ(form->lastRun()->count, 1u);
}

// Without a day there is nothing to select by: the run ends in a message, without a preview, and
// the screen closes.
TEST_F(DaysMovements, AnEmptyDateIsRefusedAndTheScreenCloses) {
    std::unique_ptr<korvex::forms::ListingForm> form(open());
    form->date("fed")->setDate(report::Date{});
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "TIENE QUE SELECCIONAR EL PERIODO");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
    EXPECT_FALSE(form->isVisible());
}

// Goes through the answers of the code box in turn: letters open a list from that name on, an
// empty box opens the whole list, digits look for a code, and a code without a customer gives a
// message and empties both boxes.
TEST_F(CustomerListings, ItemsBoughtLooksTheCustomerUpByNameOrCode) {
    std::unique_ptr<korvex::forms::ListingForm> form(open_cli_cli06(site.services, &site.paths));
    EXPECT_EQ(form->windowTitle(), "Detalle de Cta.Cte.");
    EXPECT_TRUE(form->dates()->Text1()->isEmptyDate());
    auto* code = form->input("cdl");
    auto* name = form->input("nom");
    form->show();
    // Types the text and presses Enter in the box, which starts the lookup. An answer for a list
    // must already be queued if the text will open one.
    auto enter = [&](const QString& text) {
        code->setText(text);
        code->setFocus();
        QTest::keyClick(code, Qt::Key_Return);
    };
    site.ui.pick(0);
    enter("PE");  // from PEREZ JUAN on, in name order
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto lists = site.ui.shown(Shown::Kind::PickList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].title, "Seleccione con la Barra y Presione <ENTER>");
    EXPECT_EQ(lists[0].entries, (QStringList{"0001 PEREZ JUAN", "0004 ZAPATA EVA"}));
    EXPECT_EQ(code->text(), "0001");
    EXPECT_EQ(name->text(), "PEREZ JUAN");
    site.ui.pick(std::nullopt);
    enter("");  // Esc in the whole list empties both boxes
    // The four live customers; the deleted one is not offered.
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList).back().entries.size(), 4u);
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(name->text(), "");
    enter("0");  // the first code that begins with it
    // CARRIZO's 0003 is stored first, so finding 0001 shows that the search goes by code and not
    // by position.
    EXPECT_EQ(code->text(), "0001");
    // No code begins with "0099", so this is the one lookup in the test that ends in a message.
    enter("0099");
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "NO EXISTE ESE CLIENTE");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL ZEP");
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(name->text(), "");
}

// The sale of customer 0002 falls within the same period and has to stay out.
TEST_F(CustomerListings, ItemsBoughtListsEveryLineOfTheCustomerByVoucherNumber) {
    addLines();
    std::unique_ptr<korvex::forms::ListingForm> form(open_cli_cli06(site.services, &site.paths));
    form->dates()->Text1()->setDate(report::Date{"20260301"});
    form->dates()->Text2()->setDate(report::Date{"20260331"});
    form->input("cdl")->setText("0001");
    form->input("nom")->setText("PEREZ JUAN");
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    EXPECT_EQ(site.workRows("tcli06"), 2u);  // the pre-sale and the credit note
    korvex::testing::expectGolden(korvex::testing::pageDump(form->lastRun()->document), "cli06",
                                  KORVEX_TEST_SOURCE_DIR);
}

// Each listing printed to PDF over the fixture tables of one site and read
// back: its heading, every row's fields as stored, and the totals line with
// the sums computed here from the stored cents.
TEST_F(CustomerListings, EachListingPrintedToPdfReadsBackItsRowsAndSums) {
    // 27/02/2026 is both the birthday of two customers and the day of the listed movements.
    FixedClock clock({2026, 2, 27, 9, 0, 0});
    os::setClock(&clock);
    addLines();
    // Receipts and movements share CTACLI without getting in each other's way: the receipt listing
    // asks for March, and the movements are of 27 and 28 February.
    addCtacli(std::begin(kReceipts), std::end(kReceipts));
    addCtacli(std::begin(kDaysMoves), std::end(kDaysMoves));

    // A code without a live customer gives "?", which would show up as a difference in the
    // comparison instead of stopping the test.
    auto name = [](std::string_view code) {
        const Customer* c = liveCustomer(code);
        return c ? std::string(c->clinom) : std::string("?");
    };
    auto productName = [](std::string_view code) {
        for (const Product& p : kProducts) {
            if (code == p.codigo) {
                return std::string(p.nombre);
            }
        }
        return std::string("?");
    };

    std::vector<std::string> birthdays;
    for (const Customer& c : kCustomers) {
        const std::string_view born = c.clifecnac;
        // ZAPATA's birth date is empty, and substr(4) on it would throw, so the length is tested
        // first. The rows stay in stored order: CARRIZO, then PEREZ.
        if (!c.deleted && born.size() == 8 && born.substr(4) == "0227") {
            birthdays.push_back(printedRow({c.clicod, c.clinom, c.clidom, c.clitel1}));
        }
    }
    std::vector<const Customer*> byCode;
    for (const Customer& c : kCustomers) {
        if (!c.deleted) {
            byCode.push_back(&c);
        }
    }
    std::sort(byCode.begin(), byCode.end(), [](const Customer* a, const Customer* b) {
        // Wrapped in a string_view so that the texts are compared; two const char* would be
        // compared by address.
        return std::string_view(a->clicod) < b->clicod;
    });
    std::vector<std::string> customers;
    for (const Customer* c : byCode) {
        customers.push_back(printedRow({c->clicod, c->clinom, c->clidom, c->clitel1, c->clitrab}));
    }
    std::vector<std::string> receipts;
    std::int64_t receiptCents = 0;
    for (const Receipt& x : kReceipts) {
        if (x.listed) {
            // The fixed "0001" is the CTAPTEM that addCtacli writes for each receipt.
            receipts.push_back(printedRow({shownDate(x.date), "0001", std::to_string(x.nro), x.code,
                                           name(x.code), testing::amountText(x.cents)}));
            receiptCents += x.cents;
        }
    }
    auto linesOf = [&](std::string_view code) {
        std::vector<const Line*> lines;
        for (const Line& x : kLines) {
            // Compares only as many characters as the code has. "0001" keeps that customer's
            // lines, and an empty code matches every line, which gives the rows expected of a run
            // for all customers.
            if (std::string_view(x.cli).substr(0, code.size()) == code) {
                lines.push_back(&x);
            }
        }
        std::sort(lines.begin(), lines.end(),
                  [](const Line* a, const Line* b) { return a->nro < b->nro; });
        std::vector<std::string> out;
        for (const Line* x : lines) {
            out.push_back(
                printedRow({shownDate(x->fec), std::to_string(x->nro), productName(x->art), "X 20",
                            "1", testing::amountText(kLinePriceCents)}));
        }
        return out;
    };
    std::vector<const Move*> days;
    for (const Move& x : kDaysMoves) {
        if (x.listed) {
            days.push_back(&x);
        }
    }
    // PEREZ has two movements with the same name as key. The stable sort keeps them as stored, 0X
    // before 0I, after ALVAREZ and CARRIZO.
    std::stable_sort(days.begin(), days.end(),
                     [&](const Move* a, const Move* b) { return name(a->code) < name(b->code); });
    std::vector<std::string> moves;
    std::int64_t debeCents = 0;
    std::int64_t habeCents = 0;
    for (const Move* x : days) {
        // The page shows 20 characters of the workplace, so "MUNICIPALIDAD DE CAPITAL" reads
        // "MUNICIPALIDAD DE CAP". The customer is dereferenced unchecked, so each listed movement
        // needs a live one.
        moves.push_back(printedRow(
            {x->code, name(x->code), std::string(liveCustomer(x->code)->clitrab).substr(0, 20),
             x->tip, testing::amountText(x->debeCents), testing::amountText(x->habeCents)}));
        debeCents += x->debeCents;
        habeCents += x->habeCents;
    }

    // A listing with the lines expected on its print. The run is held as a function, so nothing
    // opens until the loop reaches the case, and layout only labels a failure.
    struct Case {
        const char* layout;
        std::function<report::Document()> run;
        std::vector<std::string> heading;  // lines printed as they are
        std::vector<std::string> rows;
        std::string totals;
    } cases[] = {
        {"cumplealerta",
         [&] { return runBirthdays(); },
         {"CUMPLEAÑOS DEL DIA"},
         birthdays,
         "TOTAL (" + std::to_string(birthdays.size()) + " clientes)"},
        {"cli_liscli",
         [&] { return runCustomerList(false); },
         {"LISTADO DE CLIENTES CTA.CTE. - ORDEN NUMERICO"},
         customers,
         "TOTAL (" + std::to_string(customers.size()) + " clientes)"},
        {"cli075",
         [&] { return runReceipts("20260301", "20260331"); },
         {"LISTADO DE RECIBOS DEL 01/03/2026 AL 31/03/2026"},
         receipts,
         "TOTAL RECIBOS (" + std::to_string(receipts.size()) + ") " +
             testing::amountText(receiptCents)},
        // cli06 sums nothing: a price times a quantity is no amount owed.
        {"cli06",
         [&] { return runItemsBought("0001", "PEREZ JUAN"); },
         {"DETALLE DE COMPRAS DEL 01/03/2026 AL 31/03/2026", "Cliente: 0001 PEREZ JUAN"},
         linesOf("0001"),
         "TOTAL (" + std::to_string(linesOf("0001").size()) + " renglones)"},
        {"cli06 of every customer",
         [&] { return runItemsBought("", ""); },
         {"Cliente:"},
         linesOf(""),
         "TOTAL (" + std::to_string(linesOf("").size()) + " renglones)"},
        {"CLI080CHR",
         [&] { return runDaysMoves("20260227"); },
         {"MOVIMIENTOS CTA.CTE. DEL DIA 27/02/2026"},
         moves,
         "TOTAL (" + std::to_string(moves.size()) + " movimientos) " +
             testing::amountText(debeCents) + " " + testing::amountText(habeCents)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The counter gives each listing its own PDF file.
        const std::string text = printed(c.run(), "listing" + std::to_string(n++));
        ASSERT_TRUE(errors.empty()) << errors.front();
        // Exactly one page heading, and it says 1/1, so each of these listings fits on a page.
        EXPECT_EQ(testing::linesWith(text, "Hoja:"),
                  (std::vector<std::string>{"FARMACIA DEL PUEBLO Hoja: 1/1"}));
        for (const std::string& line : c.heading) {
            // Comparing with a single line requires the heading to appear once and to fill its
            // line, with nothing else on it.
            EXPECT_EQ(testing::linesWith(text, line), (std::vector<std::string>{line}));
        }
        EXPECT_EQ(testing::rowLines(text), c.rows);
        // The totals line must be the only one containing TOTAL, with both the number of rows and
        // the sums as computed above.
        EXPECT_EQ(testing::linesWith(text, "TOTAL"), (std::vector<std::string>{c.totals}));
    }
}

// Receipts enough for three pages: no row is lost or doubled at a page
// break, and the total under the last page sums them all, to the cent.
TEST_F(CustomerListings, ReceiptsOverSeveralPagesPrintEveryRowAndTheirWholeSum) {
    std::vector<Receipt> many;
    std::int64_t cents = 0;
    std::vector<std::string> rows;
    for (int i = 0; i < 150; ++i) {
        // The receipts alternate between two customers, so rows grouped by customer would not
        // match the expected order.
        const std::string code = i % 2 ? "0001" : "0002";
        // Amounts from a cent to thousands, a date of March each.
        const std::int64_t amount = 1 + (std::int64_t(i) * 7919 * 13) % 987654;
        // The day runs from 1 to 31 and starts over, with a zero in front up to 9: i = 8 gives
        // "20260309" and i = 9 "20260310".
        const std::string date =
            "202603" + std::string(i % 31 < 9 ? "0" : "") + std::to_string(i % 31 + 1);
        // The numbers rise from 1000 to 1149 while the dates start over every 31 rows, so the
        // expected order follows the number and not the date.
        many.push_back({code, "10", 1000 + i, date, amount, true});
        cents += amount;
        rows.push_back(printedRow({shownDate(date), "0001", std::to_string(1000 + i), code,
                                   liveCustomer(code)->clinom, testing::amountText(amount)}));
    }
    addCtacli(many.data(), many.data() + many.size());
    const std::string text = printed(runReceipts("20260301", "20260331"), "receipts");
    ASSERT_TRUE(errors.empty()) << errors.front();
    const auto pages = testing::linesWith(text, "Hoja:");
    ASSERT_GE(pages.size(), 3u);
    // The last heading must name the same page number and page count as there are headings, for
    // instance 3/3 for three pages.
    EXPECT_EQ(pages.back(), "FARMACIA DEL PUEBLO Hoja: " + std::to_string(pages.size()) + "/" +
                                std::to_string(pages.size()));
    // The rows of all pages are compared in one sequence, so a row missing, repeated or moved at a
    // page break makes the lists differ.
    EXPECT_EQ(testing::rowLines(text), rows);
    // One TOTAL line in the whole print, so no page before the last carries a total of its own.
    EXPECT_EQ(testing::linesWith(text, "TOTAL"),
              (std::vector<std::string>{"TOTAL RECIBOS (150) " + testing::amountText(cents)}));
}

// Checks the registered names only, without opening the forms.
TEST(CustomerForms, TheMenuOpensThem) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    EXPECT_TRUE(registry.has("cli_liscli"));
    EXPECT_TRUE(registry.has("cumplealerta"));
    EXPECT_TRUE(registry.has("cli_cli075"));
    EXPECT_TRUE(registry.has("frm_cli080"));
    EXPECT_TRUE(registry.has("cli_cli06"));
}

}  // namespace
}  // namespace korvex::accounts::forms
