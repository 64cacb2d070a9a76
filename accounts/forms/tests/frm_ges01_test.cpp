// The insurer presentation as the operator runs it: the code looked up by
// Enter only (blank: the insurer list; unknown: told; "999": its own
// plans), the plan chosen, the run refused without a code, then tges01,
// the whole page, and the form closed after the preview.
#include "accounts/forms/frm_ges01.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "accounts/core/tables.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/error_boundary.h"
#include "shell/core/tests/site_fixture.h"
#include "tests/support/golden.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::ListingForm;
using korvex::forms::Shown;
using korvex::forms::TextBox;
using table::Table;
using testing::ListingSite;

// The tests drive the presentation form by key presses and queued list answers, then read the
// shared variables, the boxes, the messages and the previewed page. SetUp fills the insurer, plan
// and voucher tables, with rows deliberately out of order so that sorting shows. The form made by
// form() stays owned by the fixture, and leave() plays the operator leaving the code box. Enter or
// Tab decides whether the code is looked up or just stored, and the run uses the code and plan
// chosen before it.
class PresentationForm : public ::testing::Test {
  protected:
    void SetUp() override {
        Table m = site.create(ListingSite::legacy("MUTUAL"), tables::mutual());
        // 200 is appended before 100, so a list that shows 100 first has been ordered by code and
        // not by record position.
        for (auto [cod, nom] : {std::pair{"200", "OBRA SOCIAL DOS"}, {"100", "OBRA SOCIAL UNO"}}) {
            table::Record r = m.blankRecord();
            r.setString("CODMUT", cod);
            r.setString("NOMMUT", nom);
            m.append(r);
        }
        Table t = site.create(ListingSite::legacy("TABLAM"), tables::tablam());
        // TABREN joins the insurer's three characters and the plan's three: 100002 is plan 002 of
        // insurer 100, and 999001 is plan 001 of 999. Plan 002 is stored ahead of 001 to show the
        // ordering. TABDAT is one fixed-width text: a name padded to 20 characters, ten dots, then
        // a price in six. The pick list shows it whole, while the plan box drops the dots.
        for (auto [ren, dat] : {std::pair{"100002", "PLAN MATERNO        ..........100.00"},
                                {"100001", "PLAN GENERAL        ..........  40.00"},
                                {"999001", "PARTICULAR          ..........  10.00"}}) {
            table::Record r = t.blankRecord();
            r.setString("TABCOD", "PLA");
            r.setString("TABREN", ren);
            r.setString("TABDAT", dat);
            r.setString("PASSWORD", "clave");
            t.append(r);
        }
        Table v = site.create(ListingSite::legacy("VTAMUT"), invoicing::tables::vtamut());
        // The amounts are kept as text and parsed into decimals below, so the cents are stored
        // exactly and no double is involved.
        struct S {
            const char* mut;
            const char* cob;
            const char* fec;
            const char* tip;
            const char* ptem;
            int nro;
            int rec;
            const char* nom;
            const char* tot;
            const char* tos;
            const char* afi;
        };
        // Voucher 31 is stored before 30, so a page that starts with 30 was sorted. In each row
        // VMTOT is VMTOS plus VMAFI, as in 40.20 + 10.05 = 50.25. Voucher 32 has zero amounts and
        // 33 belongs to plan 001, so neither may reach the page for plan 002.
        for (const S& s : std::initializer_list<S>{
                 {"100", "002", "20261202", "04", "B001", 31, 7001, "GOMEZ ANA", "100.00", "70.00",
                  "30.00"},
                 {"100", "002", "20261201", "04", "B001", 30, 7000, "PEREZ JUAN", "50.25", "40.20",
                  "10.05"},
                 {"100", "002", "20261203", "04", "B001", 32, 7002, "ANULADA", "0", "0", "0"},
                 {"100", "001", "20261203", "04", "B001", 33, 7003, "OTRO PLAN", "9.00", "9.00",
                  "0"},
             }) {
            table::Record r = v.blankRecord();
            r.setString("VMMUT", s.mut);
            r.setString("VMTCOB", s.cob);
            r.setDate("VMFEC", s.fec);
            r.setString("VMTIPO", s.tip);
            r.setString("VMPTEM", s.ptem);
            r.setInt("VMNRO", s.nro);
            r.setInt("VMNROREC", s.rec);
            r.setString("VMNOM", s.nom);
            // The parse result is dereferenced without a check, so each amount in the rows above
            // must be a number that parse accepts.
            r.setDecimal("VMTOT", *table::Decimal::parse(s.tot));
            r.setDecimal("VMTOS", *table::Decimal::parse(s.tos));
            r.setDecimal("VMAFI", *table::Decimal::parse(s.afi));
            v.append(r);
        }
        beforeHandler = korvex::forms::setErrorHandler(
            [this](const std::string& where, const std::exception& e) {
                errors.push_back(where + ": " + e.what());
            });
    }
    void TearDown() override { korvex::forms::setErrorHandler(beforeHandler); }

    // The fixture keeps ownership and hands out a plain pointer, which is good until the next call
    // or the end of the test. A second call builds the new form before the old one is destroyed.
    ListingForm* form() {
        opened.reset(static_cast<ListingForm*>(open_frm_ges01(site.services, &site.paths)));
        return opened.get();
    }
    // Children are found by object name. findChild gives null for an unknown name, and these
    // helpers do not check for it, so renaming a box in the form crashes the tests here.
    static TextBox* code(ListingForm* f) { return f->findChild<TextBox*>(QStringLiteral("cdmu")); }
    static QString nameBox(ListingForm* f) {
        return f->findChild<QLineEdit*>(QStringLiteral("nommut"))->text();
    }
    static QString planBox(ListingForm* f) {
        return f->findChild<QLineEdit*>(QStringLiteral("plan"))->text();
    }
    // Types `text` over the box and leaves it with `key`.
    static void leave(ListingForm* f, const QString& text, Qt::Key key) {
        TextBox* box = code(f);
        box->setText(text);
        // keyClick delivers the key before it returns, so the lookup and its lists are over by
        // then. Answers to those lists must be queued before leave() is called.
        QTest::keyClick(box, key);
    }
    std::vector<Shown> told() const { return site.ui.shown(Shown::Kind::Message); }

    // Members are built in this order and destroyed in reverse. The fixed clock is therefore in
    // force before any form asks for today's date, and opened is destroyed while the site it uses
    // still exists.
    shell::testing::FixedClock today{{2026, 12, 27, 9, 0, 0}};
    shell::testing::ScopedClock useClock{today};
    ListingSite site;
    std::unique_ptr<ListingForm> opened;
    korvex::forms::ErrorHandler beforeHandler;
    std::vector<std::string> errors;
};

TEST_F(PresentationForm, OpensWithItsStartValues) {
    ListingForm* f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Presentacion por Plan"));
    // The window is opened without a close button in its title bar.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(code(f)->text(), QStringLiteral("   "));
    EXPECT_EQ(nameBox(f), QStringLiteral(" "));
    EXPECT_EQ(planBox(f), QStringLiteral(" "));
    // The period starts with no first day and ends on the fixed clock's day, 27 December 2026.
    EXPECT_TRUE(f->dates()->Text1()->isEmptyDate());
    EXPECT_EQ(f->dates()->Text2()->date().yyyymmdd, "20261227");
    EXPECT_EQ(f->input("porce")->text(), QStringLiteral("0.00"));
    // The variables start with the same blanks as the boxes: three spaces for the code, one for
    // the plan.
    EXPECT_EQ(site.vars.text("cdmu"), "   ");
    EXPECT_EQ(site.vars.text("tpla"), " ");
}

TEST_F(PresentationForm, EnterLooksTheCodeUpAndOffersItsPlans) {
    ListingForm* f = form();
    site.ui.pick(1);                                   // the second plan in plan-code order: 002
    // The stored code is 100: the first three characters of 1004.
    leave(f, QStringLiteral("1004"), Qt::Key_Return);  // four typed, three count
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(site.vars.text("cdmu"), "100");
    EXPECT_EQ(nameBox(f), QStringLiteral("OBRA SOCIAL UNO"));
    auto lists = site.ui.shown(Shown::Kind::PickList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].entries,
              (QStringList{QStringLiteral("PLAN GENERAL        ..........  40.00"),
                           QStringLiteral("PLAN MATERNO        ..........100.00")}));
    // Entry 1 of the ordered list is plan 002, although it was appended first.
    EXPECT_EQ(site.vars.text("tpla"), "002");
    EXPECT_EQ(planBox(f), QStringLiteral("PLAN MATERNO         100.00"));
    EXPECT_TRUE(told().empty());
}

TEST_F(PresentationForm, ABlankCodeOffersEveryInsurerInCodeOrder) {
    ListingForm* f = form();
    site.ui.pick(1).pick(std::nullopt);  // the insurer 200, then Esc on its plans
    leave(f, QStringLiteral("   "), Qt::Key_Return);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto lists = site.ui.shown(Shown::Kind::PickList);
    // The insurer list must have been shown. The count is left open, so the test does not settle
    // whether a list without entries also comes up for the plans of 200.
    ASSERT_GE(lists.size(), 1u);
    EXPECT_EQ(lists[0].entries, (QStringList{QStringLiteral("100 OBRA SOCIAL UNO"),
                                             QStringLiteral("200 OBRA SOCIAL DOS")}));
    EXPECT_EQ(code(f)->text(), QStringLiteral("200"));
    EXPECT_EQ(site.vars.text("cdmu"), "200");
    EXPECT_EQ(nameBox(f), QStringLiteral("OBRA SOCIAL DOS"));
    // 200 has no plans.
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text, QStringLiteral("SIN PLAN DEFINIDO.....CARGUELO Y LUEGO FACTURE "));
    EXPECT_EQ(told()[0].title, QStringLiteral("Mensajes del Sistema"));
    // With nothing to choose from, the plan variable keeps its starting blank.
    EXPECT_EQ(site.vars.text("tpla"), " ");
}

TEST_F(PresentationForm, AnUnknownCodeIsToldAndKept) {
    ListingForm* f = form();
    leave(f, QStringLiteral("777"), Qt::Key_Return);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text, QStringLiteral("NO EXISTE ESA MUTUAL"));
    EXPECT_EQ(told()[0].title, QStringLiteral("Mensajes del Sistema"));
    // The code stays in the variable although it was not found, and no plans are offered for it.
    EXPECT_EQ(site.vars.text("cdmu"), "777");
    EXPECT_TRUE(site.ui.shown(Shown::Kind::PickList).empty());
}

TEST_F(PresentationForm, NineNineNineIsNotLookedUpAndOffersItsOwnPlans) {
    ListingForm* f = form();
    site.ui.pick(0);
    leave(f, QStringLiteral("999"), Qt::Key_Return);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // 999 is not in MUTUAL, so a lookup would have ended in the unknown-insurer message. Silence
    // here, with the name box still blank at the end, shows that the lookup was skipped.
    EXPECT_TRUE(told().empty());
    auto lists = site.ui.shown(Shown::Kind::PickList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].entries,
              (QStringList{QStringLiteral("PARTICULAR          ..........  10.00")}));
    EXPECT_EQ(site.vars.text("tpla"), "001");
    EXPECT_EQ(nameBox(f), QStringLiteral(" "));
}

TEST_F(PresentationForm, LeavingByTabTakesTheCodeAndLooksNothingUp) {
    ListingForm* f = form();
    site.ui.pick(0);
    leave(f, QStringLiteral("100"), Qt::Key_Return);
    // A plan has to be chosen first, or the later check that Tab leaves it alone would prove
    // nothing.
    ASSERT_EQ(site.vars.text("tpla"), "001");
    leave(f, QStringLiteral("200"), Qt::Key_Tab);
    EXPECT_EQ(site.vars.text("cdmu"), "200");
    EXPECT_EQ(site.vars.text("tpla"), "001");  // the earlier plan stays
    // One list in all, the one from Enter: leaving with Tab added none and gave no message.
    EXPECT_EQ(site.ui.shown(Shown::Kind::PickList).size(), 1u);
    EXPECT_TRUE(told().empty());
}

TEST_F(PresentationForm, TheRunWantsACode) {
    ListingForm* f = form();
    // The code is still three spaces from the opening, so the run stops at its check: no run is
    // recorded and nothing is previewed.
    ListingSite::run(*f);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text, QStringLiteral("Debe Ingresar Cód.Mutual"));
    EXPECT_EQ(told()[0].title, QStringLiteral("Mensajes del Sistema"));
    EXPECT_FALSE(f->lastRun());
    EXPECT_TRUE(site.ui.shown(Shown::Kind::Preview).empty());
}

// Insurer 100, plan 002, December: the shares by voucher number, the one of
// zero amounts left out; totals 150.25 = 50.25 + 100.00, 110.20, 40.05.
TEST_F(PresentationForm, TheRunPreviewsThePlansSharesAndCloses) {
    ListingForm* f = form();
    // The form must be visible now for the last check to mean that the run closed it.
    f->show();
    site.ui.pick(1);
    leave(f, QStringLiteral("100"), Qt::Key_Return);
    // The first day is empty at opening and has to be given. The last day keeps its start value,
    // 27 December, which is later than all the vouchers.
    f->dates()->Text1()->setDate(report::Date{"20261201"});
    f->input("porce")->setText(QStringLiteral("12.5"));
    ListingSite::run(*f);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(f->lastRun() && f->lastRun()->previewed);
    // Vouchers 30 and 31.
    EXPECT_EQ(site.workRows("tges01"), 2u);
    // The percentage is stored as the number typed and is not padded to the two decimals of the
    // start value.
    EXPECT_EQ(site.vars.get("porce").display(), "12.5");
    korvex::testing::expectGolden(korvex::testing::pageDump(f->lastRun()->document), "rges01bb",
                                  KORVEX_TEST_SOURCE_DIR);
    // Delivers the events still in the queue, so that a close requested by the run has taken
    // effect before visibility is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(f->isVisible());
}

TEST(AccountsInsurerForms, TheMenuBarOpensThePresentation) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    EXPECT_TRUE(registry.has("frm_ges01"));
}

}  // namespace
}  // namespace korvex::accounts::forms
