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

#include "accounts/core/tables.h"
#include "accounts/forms/cli_cli06.h"
#include "accounts/forms/cli_cli075.h"
#include "accounts/forms/cli_liscli.h"
#include "accounts/forms/cli_reparticion.h"
#include "accounts/forms/cumplealerta.h"
#include "accounts/forms/frm_cli080.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "invoicing/core/tables.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "platform/os/clock.h"
#include "stock/core/tables.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::Shown;

// Runs `answer` on the modal dialog once it is shown (from inside its exec).
void whenModal(std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, [answer] { answer(QApplication::activeModalWidget()); });
}

void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

class FixedClock : public os::Clock {
  public:
    explicit FixedClock(os::DateTime at) : at_(at) {}
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return at_; }

  private:
    os::DateTime at_;
};

struct Customer {
    const char* clicod;
    const char* clinom;
    const char* clidom;
    const char* clitel1;
    const char* clitrab;
    const char* clifecnac;
    bool deleted = false;
};

class CustomerListings : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table tabla = table::Table::open(site.file(testing::ListingSite::legacy("TABLA")),
                                                shell::tables::tabla());
        // Table order differs from key order: the picker keeps table order.
        testing::ListingSite::addCode(tabla, "REP", "000009", "MUNICIPALIDAD");
        testing::ListingSite::addCode(tabla, "REP", "000001", "HOSPITAL");
        testing::ListingSite::addCode(tabla, "REP", "000002", "ESCUELA");
        table::Table cliente =
            site.create(testing::ListingSite::legacy("CLIENTE"), tables::cliente());
        const Customer rows[] = {
            {"0003", "CARRIZO LUIS", "BELGRANO 10", "4211111", "MUNICIPALIDAD", "19700227"},
            {"0001", "PEREZ JUAN", "MITRE 200", "4222222", "MUNICIPALIDAD DE CAPITAL", "19800227"},
            {"0002", "ALVAREZ ANA", "SARMIENTO 5", "", "HOSPITAL", "19900228"},
            {"0010", "BORRADO", "", "", "HOSPITAL", "19700227", true},
            {"0004", "ZAPATA EVA", "ROCA 77", "4233333", "", ""},
        };
        for (const Customer& c : rows) {
            table::Record r = cliente.blankRecord();
            r.setString("CLICOD", c.clicod);
            r.setString("CLINOM", c.clinom);
            r.setString("CLIDOM", c.clidom);
            r.setString("CLITEL1", c.clitel1);
            r.setString("CLITRAB", c.clitrab);
            r.setDate("CLIFECNAC", c.clifecnac);
            cliente.append(r);
            if (c.deleted) {
                cliente.deleteRecord();
            }
        }
        site.vars.declare("selrepa", report::Value::text(" "));
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override {
        korvex::forms::setErrorHandler(beforeHandler);
        os::setClock(nullptr);
    }

    testing::ListingSite site;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(CustomerListings, ThePickerHandsBackTheFirstWorkplaceInTableOrderAsStored) {
    cli_reparticion picker(site.vars, shell::kLegacyDataFolder, site.paths);
    EXPECT_EQ(picker.windowTitle(), "cli_reparticion");
    EXPECT_EQ(picker.aceptar()->text(), "Aceptar");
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
    picker.list()->setCurrentRow(2);
    whenModal([](QWidget* w) {
        auto* p = dynamic_cast<cli_reparticion*>(w);
        ASSERT_NE(p, nullptr);
        QTest::keyClick(p, Qt::Key_Escape);
        EXPECT_TRUE(p->isVisible());  // Esc is no way out
        p->close();
        EXPECT_TRUE(p->isVisible());  // nor the window manager's close
        QTest::keyClick(p->list(), Qt::Key_Return);
    });
    EXPECT_TRUE(picker.run());
    EXPECT_EQ(table::trimRight(site.vars.text("selrepa")), "ESCUELA");
}

TEST_F(CustomerListings, ThePickerWithoutWorkplaceRowsHandsBackAnEmptyText) {
    site.create(testing::ListingSite::legacy("TABLA"), shell::tables::tabla());
    cli_reparticion picker(site.vars, shell::kLegacyDataFolder, site.paths);
    EXPECT_EQ(picker.reparti().rowCount(), 0u);
    whenModal([](QWidget* w) { click(dynamic_cast<cli_reparticion*>(w)->aceptar()); });
    picker.run();
    EXPECT_EQ(site.vars.text("selrepa"), "");
}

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
    EXPECT_EQ(form.lastPrint()->count, 4u);
    EXPECT_EQ(site.vars.text("tip_listado"), "ALFABETICO");
    EXPECT_TRUE(form.isVisible());  // stays open for another run
    korvex::testing::expectGolden(korvex::testing::pageDump(form.lastPrint()->document),
                                  "cli_liscli", KORVEX_TEST_SOURCE_DIR);
}

TEST_F(CustomerListings, TheCustomerListOfAWorkplaceListsTheWorkplacesItBegins) {
    cli_liscli form(site.services, &site.paths);
    form.reparticion()->setCurrentIndex(1);
    whenModal([](QWidget* w) { click(dynamic_cast<cli_reparticion*>(w)->aceptar()); });
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.workplace()->text().trimmed(), "MUNICIPALIDAD");
    EXPECT_TRUE(form.workplace()->isEnabled());
    ASSERT_TRUE(form.lastPrint() && form.lastPrint()->previewed);
    EXPECT_EQ(form.lastPrint()->count, 2u);  // MUNICIPALIDAD and MUNICIPALIDAD DE CAPITAL
    EXPECT_EQ(site.vars.text("tip_listado"), "NUMERICO");
}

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
    os::setClock(&clock);
    auto* form = new cumplealerta(site.services, &site.paths);
    form->show();
    EXPECT_EQ(form->windowTitle(), "Cumple Alerta");
    EXPECT_EQ(form->fecha()->text(), "27/02/2026");
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(form->list()->model(), nullptr);
    EXPECT_EQ(form->list()->model()->rowCount(), 2);  // not the deleted one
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
    if (alive) {
        EXPECT_FALSE(alive->isVisible());
        delete alive.data();
    }
}

TEST_F(CustomerListings, TheBirthdayAlertOfADayWithoutBirthdaysPreviewsAnEmptyPage) {
    FixedClock clock({2026, 3, 1, 9, 0, 0});
    os::setClock(&clock);
    cumplealerta form(site.services, &site.paths);
    EXPECT_EQ(form.list()->model()->rowCount(), 0);
    click(form.runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Message).empty());
    EXPECT_EQ(site.ui.shown(Shown::Kind::Preview).size(), 1u);
}

TEST_F(CustomerListings, TheReceiptsOfAPeriodGoToTheirWorkTableAndPage) {
    table::Table ctacli =
        site.create(testing::ListingSite::legacy("CTACLI"), invoicing::tables::ctacli());
    struct Receipt {
        const char* code;
        const char* tip;
        int nro;
        const char* date;
        const char* amount;
    };
    // 1,234.56 + 0.44 = 1,235.00; the sale, the receipt after feh and the
    // unknown customer's are not listed.
    const Receipt rows[] = {{"0001", "10", 101, "20260301", "1234.56"},
                            {"0001", "04", 102, "20260305", "999.00"},
                            {"0002", "10", 103, "20260331", "0.44"},
                            {"0002", "10", 104, "20260401", "5.00"},
                            {"0099", "10", 105, "20260310", "7.00"}};
    for (const Receipt& x : rows) {
        table::Record r = ctacli.blankRecord();
        r.setString("CTACLI", x.code);
        r.setString("CTATIP", x.tip);
        r.setString("CTAPTEM", "0001");
        r.setDecimal("CTANRO", table::Decimal(x.nro, 0));
        r.setDate("CTAFECOP", x.date);
        r.setDecimal("CTAHABE", *table::Decimal::parse(x.amount));
        ctacli.append(r);
    }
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

class DaysMovements : public CustomerListings {
  protected:
    void SetUp() override {
        CustomerListings::SetUp();
        table::Table ctacli =
            site.create(testing::ListingSite::legacy("CTACLI"), invoicing::tables::ctacli());
        struct Move {
            const char* code;
            const char* tip;
            const char* date;
            const char* debe;
            const char* habe;
        };
        // 27/02: a pending pre-sale 0X and a closed one 0I of PEREZ, a
        // credit note of CARRIZO stored negated, a receipt of ALVAREZ; the
        // 05 and the other day's sale are not listed.
        const Move rows[] = {{"0001", "0X", "20260227", "100.10", "0.00"},
                             {"0001", "0I", "20260227", "20.00", "0.00"},
                             {"0003", "11", "20260227", "0.00", "-15.50"},
                             {"0002", "10", "20260227", "0.00", "40.00"},
                             {"0001", "05", "20260227", "999.00", "0.00"},
                             {"0001", "04", "20260228", "999.00", "0.00"}};
        for (const Move& x : rows) {
            table::Record r = ctacli.blankRecord();
            r.setString("CTACLI", x.code);
            r.setString("CTATIP", x.tip);
            r.setDate("CTAFECOP", x.date);
            r.setDecimal("CTADEBE", *table::Decimal::parse(x.debe));
            r.setDecimal("CTAHABE", *table::Decimal::parse(x.habe));
            ctacli.append(r);
        }
    }
    korvex::forms::ListingForm* open() {
        auto* f =
            static_cast<korvex::forms::ListingForm*>(open_frm_cli080(site.services, &site.paths));
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        return f;
    }
};

TEST_F(DaysMovements, TheDaysMovementsByNameThenTheScreenCloses) {
    std::unique_ptr<korvex::forms::ListingForm> form(open());
    EXPECT_EQ(form->windowTitle(), "Listado Ventas Diarias de Ctas Corrientes");
    EXPECT_FALSE(form->date("fed")->isEmptyDate());  // preset to today
    form->date("fed")->setDate(report::Date{"20260227"});
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(form->lastRun() && form->lastRun()->previewed);
    EXPECT_EQ(form->lastRun()->count, 4u);
    EXPECT_FALSE(form->isVisible());
    korvex::testing::expectGolden(korvex::testing::pageDump(form->lastRun()->document), "cli080chr",
                                  KORVEX_TEST_SOURCE_DIR);
}

TEST_F(DaysMovements, SiPicksAWorkplaceAtOnceAndKeepsItsCustomers) {
    std::unique_ptr<korvex::forms::ListingForm> form(open());
    form->date("fed")->setDate(report::Date{"20260227"});
    auto* choice = form->findChild<QComboBox*>("Selecciona Reparticion");
    ASSERT_NE(choice, nullptr);
    whenModal([](QWidget* w) { click(dynamic_cast<cli_reparticion*>(w)->aceptar()); });
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    EXPECT_EQ(form->findChild<QLineEdit*>("reparticion")->text().trimmed(), "MUNICIPALIDAD");
    click(form->runButton());
    ASSERT_TRUE(errors.empty()) << errors.front();
    // CARRIZO's MUNICIPALIDAD; PEREZ's "MUNICIPALIDAD DE CAPITAL" differs
    // within the 40 characters both have.
    ASSERT_TRUE(form->lastRun());
    EXPECT_EQ(form->lastRun()->count, 1u);
}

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

TEST_F(CustomerListings, ItemsBoughtLooksTheCustomerUpByNameOrCode) {
    std::unique_ptr<korvex::forms::ListingForm> form(open_cli_cli06(site.services, &site.paths));
    EXPECT_EQ(form->windowTitle(), "Detalle de Cta.Cte.");
    EXPECT_TRUE(form->dates()->Text1()->isEmptyDate());
    auto* code = form->input("cdl");
    auto* name = form->input("nom");
    form->show();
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
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList).back().entries.size(), 4u);
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(name->text(), "");
    enter("0");  // the first code that begins with it
    EXPECT_EQ(code->text(), "0001");
    enter("0099");
    auto messages = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "NO EXISTE ESE CLIENTE");
    EXPECT_EQ(messages[0].title, "MENSAJES DEL ZEP");
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(name->text(), "");
}

TEST_F(CustomerListings, ItemsBoughtListsEveryLineOfTheCustomerByVoucherNumber) {
    table::Table stock = site.create(testing::ListingSite::legacy("STOCK"), stock::tables::stock());
    for (auto [c, n] : {std::pair{"0000001", "ASPIRINA"}, std::pair{"0000002", "JARABE"}}) {
        table::Record r = stock.blankRecord();
        r.setString("CODIGO", c);
        r.setString("NOMBRE", n);
        r.setString("PRESENTA", "X 20");
        stock.append(r);
    }
    table::Table movim =
        site.create(testing::ListingSite::legacy("MOVIM"), invoicing::tables::movim());
    struct L {
        const char* tip;
        int nro;
        const char* fec;
        const char* art;
        const char* cli;
    };
    for (const L& x :
         {L{"11", 30, "20260310", "0000001", "0001"}, L{"0X", 12, "20260301", "0000002", "0001"},
          L{"04", 20, "20260311", "0000001", "0002"}}) {
        table::Record r = movim.blankRecord();
        r.setString("MOVTIP", x.tip);
        r.setDecimal("MOVNRO", table::Decimal(x.nro, 0));
        r.setDate("MOVFEC", x.fec);
        r.setString("MOVART", x.art);
        r.setString("MOVCLI", x.cli);
        r.setDecimal("MOVCAN", table::Decimal(1, 0));
        r.setDecimal("MOVPUN", table::Decimal(1250, 2));
        movim.append(r);
    }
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
