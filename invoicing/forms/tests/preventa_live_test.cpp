// frm_preventa end to end: the real epsonlink, installed into the site as
// the install script does, over a pseudo-terminal to the simulated printer.
// Pre-sales of the fixture site are printed as invoices A and B; the voucher
// tables and the printer's journal must tell the same story.
#include <gtest/gtest.h>

// Before any Qt header: the simulator has a member named like Qt's `emit`.
#include "tools/fiscalsim/simulator.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>
#include <regex>

#include "invoicing/core/printing/site_locality.h"
#include "invoicing/core/printing/tests/fixture_tables.h"
#include "invoicing/core/unknown_documents.h"
#include "invoicing/forms/frm_preventa.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "shell/core/tables.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace korvex::invoicing::forms {
namespace {

using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using printing::testing::identities;
using printing::testing::voucherBytes;

class FixedClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {2026, 12, 26, 10, 30, 0}; }
};

using LogRecorder = test_support::RecordingLog;

// A printer that goes off line as the subtotal arrives: the subtotal is
// refused, the cancel that follows is not.
class OffLineAtSubtotal : public extlib::FiscalPrinter {
  public:
    OffLineAtSubtotal(std::unique_ptr<extlib::FiscalPrinter> inner, fiscalsim::Simulator& sim)
        : inner_(std::move(inner)), sim_(sim) {}
    int open(std::string_view port, int speed) override { return inner_->open(port, speed); }
    int trace(int flag) override { return inner_->trace(flag); }
    int setLog(std::string_view path) override { return inner_->setLog(path); }
    int write(std::string_view text) override {
        if (text.rfind("@FACTSUBTOTAL", 0) == 0)
            sim_.control("status printer 0008 1");
        return inner_->write(text);
    }
    std::string read(int field) override { return inner_->read(field); }
    int printerStatus() override { return inner_->printerStatus(); }
    int fiscalStatus() override { return inner_->fiscalStatus(); }
    bool printerBit(int n) override { return inner_->printerBit(n); }
    bool fiscalBit(int n) override { return inner_->fiscalBit(n); }
    int close(std::optional<int> handle) override { return inner_->close(handle); }
    void release() override { inner_->release(); }

  private:
    std::unique_ptr<extlib::FiscalPrinter> inner_;
    fiscalsim::Simulator& sim_;
};

class LiveSite {
  public:
    LiveSite() : mapper_(root_.path()), sim_(fiscalsim::Family::Epson) {
        os::setClock(&clock_);
        ::setenv("KORVEX_ROOT", root_.path().c_str(), 1);
        os::setPaths(mapper_);
        presale::createFixtureSite(mapper_);  // puntov 2, pprevta 1, COM1, list from DIARIO
        const std::string install = std::string("bash '") + KORVEX_TEST_SOURCE_DIR +
                                    "/scripts/install-drivers' '" + root_.path().string() + "' '" +
                                    KORVEX_TEST_BINARY_DIR + "' > /dev/null";
        EXPECT_EQ(std::system(install.c_str()), 0);
        ::setenv("KORVEX_COM1", sim_.start().c_str(), 1);
        before_ = setPrintServices({{}, &log});
        korvex::forms::setInteraction(&ui);
    }
    ~LiveSite() {
        korvex::forms::setInteraction(nullptr);
        setPrintServices(before_);
        sim_.stop();
        ::unsetenv("KORVEX_COM1");
        os::setClock(nullptr);
    }
    Presale write(const presale::PresaleSpec& wanted) {
        return presale::writePresale(presale::Site{mapper_}, wanted);
    }
    VoucherFolder folder() const { return {&mapper_, std::string(presale::kDataFolder)}; }
    fiscalsim::Simulator& printer() { return sim_; }
    // The journal's document lines.
    std::vector<std::string> documents() const {
        std::vector<std::string> out;
        for (const std::string& l : sim_.journal())
            if (l.find("\"type\":\"document\"") != std::string::npos)
                out.push_back(l);
        return out;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Shown& s : ui.shown(Shown::Kind::Message))
            out.push_back(s.text.toStdString());
        return out;
    }

    LogRecorder log;
    ScriptedInteraction ui;

  private:
    FixedClock clock_;
    korvex::testing::TempDir root_;
    os::PathMapper mapper_;
    fiscalsim::Simulator sim_;
    PrintServices before_;
};

// Shows the listed pre-sale `number` and presses "Facturar".
void print(frm_preventa& form, std::int64_t number) {
    const auto& rows = form.pending();
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const printing::PendingRow& r) { return r.number == number; });
    ASSERT_NE(it, rows.end()) << number << " not listed";
    form.list()->setCurrentRow(static_cast<int>(it - rows.begin()));
    form.visualiza()->click();
    ASSERT_EQ(form.pages()->currentIndex(), 1);
    ASSERT_TRUE(form.facturar()->isEnabled());
    form.facturar()->click();
    EXPECT_EQ(form.pages()->currentIndex(), 0);
}

bool listed(const frm_preventa& form, std::int64_t number) {
    return std::any_of(form.pending().begin(), form.pending().end(),
                       [&](const printing::PendingRow& r) { return r.number == number; });
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

TEST(frm_preventa_live, PrintsInvoicesAAndBAndReKeysTheFiveTablesWithTheirNumbers) {
    LiveSite site;
    // Invoice A: the registered customer on account, part paid by card.
    presale::PresaleSpec a = presale::onAccount(60, 1);
    a.card = presale::CardPayment{presale::kCard, table::Decimal(10000, 2)};
    site.write(a);
    // Invoice B: a final consumer covered by an insurer.
    site.write(presale::insured(61, 1, false));

    frm_preventa form;
    print(form, 60);
    print(form, 61);
    EXPECT_TRUE(site.messages().empty()) << site.messages().front();
    EXPECT_TRUE(site.log.rows.empty());
    EXPECT_FALSE(listed(form, 60));
    EXPECT_FALSE(listed(form, 61));

    const long numberA = site.printer().lastNumber("invoice_A");
    const long numberB = site.printer().lastNumber("invoice_B");
    ASSERT_GT(numberA, 0);
    ASSERT_GT(numberB, 0);
    const VoucherFolder f = site.folder();
    const std::string idA = "04 A002 " + std::to_string(numberA);
    const std::string idB = "04 B002 " + std::to_string(numberB);
    EXPECT_EQ(identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", numberA, "A002"),
              std::vector<std::string>{idA});
    EXPECT_EQ(identities(f, "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", numberA, "A002"),
              std::vector<std::string>(3, idA));
    EXPECT_EQ(identities(f, "CTACLI", "CTATIP", "CTAPTEM", "CTANRO", numberA, "A002"),
              std::vector<std::string>{idA});
    EXPECT_EQ(identities(f, "VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO", numberA, "A002"),
              std::vector<std::string>{idA});
    EXPECT_EQ(identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", numberB, "B002"),
              std::vector<std::string>{idB});
    EXPECT_EQ(identities(f, "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", numberB, "B002"),
              std::vector<std::string>(2, idB));
    EXPECT_EQ(identities(f, "VTAMUT", "VMTIPO", "VMPTEM", "VMNRO", numberB, "B002"),
              std::vector<std::string>{idB});
    for (std::int64_t n : {60, 61}) {
        EXPECT_TRUE(identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", n).empty()) << n;
        EXPECT_EQ(printing::testing::tmpdiaRows(f, n), 0) << n;
    }

    std::vector<std::string> docs = site.documents();
    ASSERT_EQ(docs.size(), 2u);
    const std::string& docA = docs[0];
    const std::string& docB = docs[1];
    EXPECT_NE(docA.find("\"kind\":\"invoice\",\"letter\":\"A\",\"number\":" +
                        std::to_string(numberA) + ",\"status\":\"closed\""),
              std::string::npos)
        << docA;
    EXPECT_NE(docB.find("\"kind\":\"invoice\",\"letter\":\"B\",\"number\":" +
                        std::to_string(numberB) + ",\"status\":\"closed\""),
              std::string::npos)
        << docB;
    // Three lines on A (VITAMINA C, IBUPROFENO 400 x 3, CREMA HUMECTANTE),
    // two on B; every item with its product and quantity.
    EXPECT_EQ(count(docA, "\"type\":\"item\""), 3) << docA;
    EXPECT_EQ(count(docB, "\"type\":\"item\""), 2) << docB;
    EXPECT_NE(docA.find("\"quantity\":3.000"), std::string::npos) << docA;
    EXPECT_NE(docB.find("\"quantity\":2.000"), std::string::npos) << docB;
    EXPECT_NE(docA.find("IBUPROFENO 400"), std::string::npos) << docA;
    EXPECT_NE(docB.find("AMOXICILINA 500"), std::string::npos) << docB;
    // The printed totals are the pre-sales' line totals.
    EXPECT_NE(docA.find("\"total\":" + std::string("4560.00")), std::string::npos) << docA;
    EXPECT_NE(docB.find("\"total\":" + std::string("3800.00")), std::string::npos) << docB;
}

TEST(frm_preventa_live, AWalkInBuyerLineFourIsTheSiteLocalityAndEmptyWhenItIsNotSet) {
    LiveSite site;
    site.write(presale::walkIn(63, 1));
    site.write(presale::walkIn(64, 1));
    // The title line rn2 is no stand-in for the town.
    korvex::forms::publicVariables().setTitleLines("FARMACIA", "AV. SAN MARTIN 1", "");
    frm_preventa form;
    ::setenv(printing::kSiteLocalityVariable,
             "VILLA MAR\xC3\x8D"
             "A",
             1);
    print(form, 63);
    ::unsetenv(printing::kSiteLocalityVariable);
    print(form, 64);
    EXPECT_TRUE(site.messages().empty()) << site.messages().front();

    std::vector<std::string> docs = site.documents();
    ASSERT_EQ(docs.size(), 2u);
    std::smatch m;
    const std::regex firstLine("\"buyer\":\\{[^}]*\"lines\":\\[\"([^\"]*)\"");
    ASSERT_TRUE(std::regex_search(docs[0], m, firstLine)) << docs[0];
    EXPECT_EQ(m[1], "VILLA MAR\\u00cdA") << docs[0];
    ASSERT_TRUE(std::regex_search(docs[1], m, firstLine)) << docs[1];
    EXPECT_EQ(m[1], "") << docs[1];
}

TEST(frm_preventa_live, APrinterThatRefusesTheSubtotalLeavesThePreSalePendingAndTheTablesAlone) {
    LiveSite site;
    site.write(presale::walkIn(62, 1));
    setPrintServices({[&](std::string_view path) -> std::unique_ptr<extlib::FiscalPrinter> {
                          return std::make_unique<OffLineAtSubtotal>(extlib::libraryLoader()(path),
                                                                     site.printer());
                      },
                      &site.log});
    frm_preventa form;
    const auto before = voucherBytes(site.folder());
    print(form, 62);

    EXPECT_EQ(voucherBytes(site.folder()), before);
    EXPECT_TRUE(listed(form, 62));
    std::vector<std::string> m = site.messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Bit  4 Impresora Fuera de Línea"), m.end());
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), printing::kFacturaNoGenerada);
    EXPECT_EQ(site.log.rows.size(), 1u);
    // The printer cancelled the document it had opened, and printed nothing more.
    std::vector<std::string> docs = site.documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_NE(docs[0].find("\"status\":\"cancelled\""), std::string::npos) << docs[0];
    for (const std::string& l : site.printer().journal())
        EXPECT_EQ(l.find("\"type\":\"drawer\""), std::string::npos) << l;
}

// The printer is silent for two seconds over the close: the form keeps
// painting (a timer sees the event loop turn), says what it prints, and no
// second Facturar, Salir or other print action starts meanwhile.
TEST(frm_preventa_live, TheWindowPaintsWhileThePrinterIsSilentAndNothingElseStarts) {
    LiveSite site;
    site.write(presale::walkIn(65, 1));
    site.write(presale::walkIn(66, 1));
    frm_preventa form;
    form.show();
    site.printer().control("on 65 delay 2000");

    int turns = 0;
    QStringList lines;
    bool enabledMeanwhile = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns;
        lines << form.printingLine()->text();
        enabledMeanwhile |=
            form.facturar()->isEnabled() || form.salir()->isEnabled() || form.pages()->isEnabled();
        form.facturar()->click();  // disabled: nothing happens
        form.close();              // refused while printing
    });
    watch.start(50);
    print(form, 65);
    watch.stop();

    EXPECT_GE(turns, 20);  // two seconds at 50 ms
    EXPECT_TRUE(lines.contains(QStringLiteral("IMPRIMIENDO PREVENTA 0001-65..."))) << turns;
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.printingLine()->text(), "");
    EXPECT_TRUE(form.salir()->isEnabled());
    EXPECT_TRUE(site.messages().empty()) << site.messages().front();
    EXPECT_EQ(site.documents().size(), 1u);
    EXPECT_FALSE(listed(form, 65));
    EXPECT_TRUE(listed(form, 66));
    // The next one prints as usual.
    print(form, 66);
    EXPECT_EQ(site.documents().size(), 2u);
    EXPECT_FALSE(listed(form, 66));
}

// A port that does not open: nothing was sent, so the operator is told the
// port, the device it maps to and why, and the pre-sale stays pending for a
// second attempt once the port is there.
TEST(frm_preventa_live, APortThatDoesNotOpenIsNamedAndThePreSaleStaysPendingForTheNextAttempt) {
    LiveSite site;
    site.write(presale::walkIn(67, 1));
    const std::string device = ::getenv("KORVEX_COM1");
    const std::string missing = device + "-missing";
    ::setenv("KORVEX_COM1", missing.c_str(), 1);
    frm_preventa form;
    const auto before = voucherBytes(site.folder());
    print(form, 67);
    EXPECT_EQ(site.messages(),
              (std::vector<std::string>{"NO SE PUDO ABRIR EL PUERTO COM1 (" + missing +
                                        ": no existe): COMPROBANTE NO IMPRESO"}));
    EXPECT_EQ(voucherBytes(site.folder()), before);
    EXPECT_TRUE(listed(form, 67));
    EXPECT_TRUE(site.documents().empty());

    ::setenv("KORVEX_COM1", device.c_str(), 1);
    print(form, 67);
    EXPECT_EQ(site.messages().size(), 1u) << site.messages().back();
    EXPECT_FALSE(listed(form, 67));
    EXPECT_EQ(site.documents().size(), 1u);
}

// The close of an invoice B is done by the printer and its answer lost on the
// line: the pre-sale stays pending and is recorded; "Facturar" on it asks
// whether the printer printed it. "Sí" with the number on the paper
// re-keys it and prints nothing; "No" prints it exactly once more.
TEST(frm_preventa_live, ALostCloseAnswerIsSettledByTheOperatorEitherWay) {
    using korvex::forms::Answer;
    for (Answer printed : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(printed == Answer::Yes ? "Sí" : "No");
        LiveSite site;
        table::Table::create(os::paths().mapFile("\\oldsys\\prg\\dbf\\audi", ".dbf"),
                             shell::tables::audi());
        site.write(presale::walkIn(65, 1));
        frm_preventa form;
        site.printer().control("on 65 lose 9");
        print(form, 65);
        ASSERT_EQ(site.documents().size(), 1u);
        const long number = site.printer().lastNumber("invoice_B");
        EXPECT_NE(site.documents()[0].find("\"status\":\"closed\""), std::string::npos);
        std::vector<std::string> m = site.messages();
        EXPECT_NE(std::find(m.begin(), m.end(), fiscal::kStateUnknown), m.end());
        ASSERT_TRUE(listed(form, 65));
        const auto it = std::find_if(form.pending().begin(), form.pending().end(),
                                     [](const printing::PendingRow& r) { return r.number == 65; });
        EXPECT_EQ(it->settle, "ESTADO DESCONOCIDO");
        site.printer().control("reset");

        site.ui.answer(printed);
        if (printed == Answer::Yes)
            site.ui.text(QString::number(number));
        print(form, 65);
        EXPECT_TRUE(site.ui.scriptDone());
        EXPECT_FALSE(listed(form, 65));
        EXPECT_TRUE(allUnknown(site.folder()).empty());
        const VoucherFolder f = site.folder();
        if (printed == Answer::Yes) {
            EXPECT_EQ(site.documents().size(), 1u);  // nothing printed again
            const std::string id = "04 B002 " + std::to_string(number);
            EXPECT_EQ(identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", number, "B002"),
                      std::vector<std::string>{id});
            EXPECT_EQ(identities(f, "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", number, "B002"),
                      std::vector<std::string>(2, id));
        } else {
            ASSERT_EQ(site.documents().size(), 2u);  // exactly once more
            const long again = site.printer().lastNumber("invoice_B");
            EXPECT_EQ(again, number + 1);
            EXPECT_EQ(identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", again, "B002"),
                      std::vector<std::string>{"04 B002 " + std::to_string(again)});
            table::Table audi =
                table::Table::open(os::paths().mapFile("\\oldsys\\prg\\dbf\\audi", ".dbf"));
            EXPECT_EQ(audi.recCount(), 1u);
        }
        EXPECT_TRUE(identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", 65).empty());
    }
}

}  // namespace
}  // namespace korvex::invoicing::forms
