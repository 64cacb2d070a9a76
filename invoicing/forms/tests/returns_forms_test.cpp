// The cancel and credit-note forms offscreen over the fixture site: the
// login gate, the search and the buttons' order, what "No" leaves, and a
// credit note printed over the recording printer only after "Todo".
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "invoicing/core/tables.h"
#include "invoicing/core/tests/returns_site.h"
#include "invoicing/forms/frm_anulapreventa.h"
#include "invoicing/forms/frm_ncreditofisepson.h"
#include "invoicing/forms/print_services.h"
#include "invoicing/forms/register_forms.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "shell/forms/login_gate.h"
#include "tests/support/recording_log.h"

namespace korvex::invoicing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using table::Record;

using LogRecorder = test_support::RecordingLog;

struct Fixture {
    explicit Fixture(bool granted = true, std::vector<int> rights = {12}) {
        os::setPaths(os::PathMapper(site.root()));
        before = setPrintServices({printer.loader(), &log});
        korvex::forms::setInteraction(&ui);
        runner = shell::forms::setLoginRunner([granted, rights](shell::LoginDialog, QWidget*) {
            korvex::forms::publicVariables().setLogin(granted, "7", rights);
        });
    }
    ~Fixture() {
        shell::forms::setLoginRunner(runner);
        korvex::forms::setInteraction(nullptr);
        setPrintServices(before);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Shown& s : ui.shown(Shown::Kind::Message))
            out.push_back(s.text.toStdString());
        return out;
    }
    std::vector<std::string> tableBytes(const char* name) const {
        std::vector<std::string> out;
        for (const Record& r : site.rows(name))
            out.emplace_back(r.bytes());
        return out;
    }
    testing::ReturnsSite site;
    extlib::testing::RecordingPrinter printer;
    LogRecorder log;
    ScriptedInteraction ui;
    PrintServices before;
    shell::forms::LoginRunner runner;
};

TEST(frm_anulapreventa, OpensOnlyWithRightTwelve) {
    for (bool granted : {true, false}) {
        Fixture fx(granted, granted ? std::vector<int>{12} : std::vector<int>{});
        shell::forms::FormRegistry registry;
        registerInvoicingForms(registry);
        QWidget* w = registry.open("frm_anulapreventa", nullptr);
        EXPECT_EQ(w != nullptr, granted);
        if (!granted) {
            EXPECT_EQ(fx.messages(), std::vector<std::string>{"SIN AUTORIZACION DE ACCESO"});
        }
        delete w;
    }
}

TEST(frm_anulapreventa, NoChangesNothingAndYesCancels) {
    for (bool yes : {false, true}) {
        Fixture fx;
        fx.site.write(presale::onAccount(12, 1));
        const auto diario = fx.tableBytes("DIARIO");
        frm_anulapreventa f;
        EXPECT_FALSE(f.siguiente()->isEnabled());
        EXPECT_FALSE(f.procesar()->isEnabled());
        f.buscar()->click();  // number 0: the list of the cash date
        ASSERT_EQ(f.list()->rowCount(), 1);
        EXPECT_TRUE(f.siguiente()->isEnabled());
        f.seleccionar()->click();
        EXPECT_EQ(f.number()->text(), QStringLiteral("12"));
        f.siguiente()->click();
        EXPECT_EQ(f.lines()->rowCount(), 3);
        ASSERT_TRUE(f.procesar()->isEnabled());
        fx.ui.answer(yes ? Answer::Yes : Answer::No);
        f.procesar()->click();
        EXPECT_FALSE(f.isVisible());
        if (!yes) {
            EXPECT_EQ(fx.tableBytes("DIARIO"), diario);
            EXPECT_TRUE(fx.site.rows("CRITICO").empty());
            EXPECT_TRUE(fx.site.rows("AUDI").empty());
        } else {
            auto headers = fx.site.rows("DIARIO");
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_EQ(headers[0].getString("DIATIP"), "04");
            EXPECT_EQ(headers[0].getString("DIATEST"), "A");
            EXPECT_EQ(fx.site.rows("AUDI").size(), 1u);
            EXPECT_EQ(fx.messages().back(), kProcesoConcluido);
        }
    }
}

TEST(frm_anulapreventa, NothingFoundTellsAndKeepsNextOff) {
    Fixture fx;
    frm_anulapreventa f;
    f.buscar()->click();
    EXPECT_EQ(fx.messages(), (std::vector<std::string>{kSinPreventas, kComprobanteNoEncontrado}));
    EXPECT_FALSE(f.siguiente()->isEnabled());
}

// A printed ticket B002 123 of the fixture's walk-in sale.
void printed(const testing::ReturnsSite& site) {
    testing::Recorder log;
    const Presale p = site.write(presale::walkIn(12, 1));
    ASSERT_EQ(
        rekeyPrinted(site.context(log), p, "B002", PrintOutcome::printed(123), ListCleanup::Keep)
            .status,
        CloseStatus::Done);
}

TEST(frm_ncreditofisepson, GenerarOnlyAfterTodoForTheTicketOnScreen) {
    Fixture fx;
    printed(fx.site);
    frm_ncreditofisepson f;
    EXPECT_EQ(f.point()->text(), QStringLiteral("0002"));
    f.number()->setText(QStringLiteral("123"));
    f.buscar()->click();
    ASSERT_TRUE(f.siguiente()->isEnabled());
    f.siguiente()->click();
    EXPECT_EQ(f.lines()->rowCount(), 2);
    EXPECT_FALSE(f.generar()->isEnabled());  // lines loaded, no "Todo" yet
    f.generar()->click();
    EXPECT_TRUE(fx.printer.calls().empty());
    f.todo()->click();
    EXPECT_TRUE(f.generar()->isEnabled());
    EXPECT_EQ(f.total()->text(), QStringLiteral("3950.00"));  // 2 x 1500 + 950
    // A new search forgets the ticket: "Todo" must be pressed again.
    f.buscar()->click();
    EXPECT_FALSE(f.generar()->isEnabled());
    f.siguiente()->click();
    f.todo()->click();
    // The second line's mark cleared by hand: it is neither printed nor returned.
    f.lines()->item(1, 0)->setText(QString());
    fx.printer.reply("@FACTCIERRA", {"00000009"});
    fx.ui.answer(Answer::Yes);
    f.generar()->click();
    std::vector<std::string> items;
    for (const std::string& c : fx.printer.commands())
        if (c.rfind("@FACTITEM", 0) == 0)
            items.push_back(c);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].find("AMOXICILINA"), std::string::npos);
    EXPECT_EQ(fx.site.stockOf(presale::products::kPerfume).first, 20);
    EXPECT_EQ(fx.site.stockOf(presale::products::kDrug).first, 22);
    EXPECT_EQ(fx.messages().back(), kProcesoConcluido);
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace korvex::invoicing::forms
