// The cash change as the operator meets it: the gate, the choice, the
// number tested on leaving its box, the confirmation, and the write under
// the row's lock, which tests the cash again (two workstations from one
// reading) and, when the operator gives up the wait, writes nothing and
// logs.
#include "accounts/forms/caj_carcajas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "accounts/core/tables.h"
#include "accounts/forms/register_forms.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "shell/core/tables.h"
#include "shell/core/tests/site_fixture.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/form_registry.h"
#include "shell/forms/frm_turnos.h"
#include "shell/forms/login_gate.h"
#include "tests/support/child_process.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::publicVariables;
using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using table::Table;

constexpr std::string_view kTurnos = "\\oldsys\\prg\\dbf\\turnos";
constexpr std::string_view kSysErr = "\\oldsys\\prg\\dbf\\sys_err";

class CashChangeForm : public ::testing::Test {
  protected:
    void SetUp() override {
        os::setPaths(site.mapper());
        Table t = site.create(kTurnos, tables::turnos());
        table::Record r = t.blankRecord();
        r.setString("TURNRO", "05");
        r.setDate("TURFEC", "20261226");
        r.setString("TUROPE", "07");
        r.setString("TURSINO", "N");
        r.setString("TURMOV", "0X");
        r.setString("TURCOD", "REF");
        r.setString("TURREN", "000001");
        t.append(r);
        site.create(kSysErr, shell::tables::sysErr());
        shell::forms::installErrorLog(
            [] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
        loginAs(true, {22});
        publicVariables().setLogin(true, "7", {22});  // as the gate leaves it
    }
    void TearDown() override {
        shell::forms::setLoginRunner({});
        korvex::forms::setErrorHandler({});
    }
    void loginAs(bool granted, std::vector<int> rights) {
        shell::forms::setLoginRunner([granted, rights](shell::LoginDialog, QWidget*) {
            publicVariables().setLogin(granted, "7", rights);
        });
    }
    std::string field(std::string_view name) {
        Table t = Table::open(site.file(kTurnos));
        EXPECT_TRUE(t.first());
        return name == "TURFEC" ? t.getDate(name) : t.getString(name);
    }
    std::vector<Shown> told() const { return ui.shown(Shown::Kind::Message); }
    static void settle() { QCoreApplication::sendPostedEvents(); }
    // Opens the form and chooses "SI" (or `entry`) and leaves the choice.
    std::unique_ptr<caj_carcajas> opened(int entry = 0) {
        auto form = std::make_unique<caj_carcajas>();
        form->show();
        settle();
        form->nuevo()->setCurrentIndex(entry);
        form->choiceLeft();
        settle();
        return form;
    }
    void typeNew(caj_carcajas& form, const char* nro, const char* ope) {
        form.caja()->setText(QString::fromLatin1(nro));
        form.numberLeft();
        form.operador()->setText(QString::fromLatin1(ope));
    }

    shell::testing::SiteFixture site;
    shell::testing::FixedClock today{{2026, 12, 27, 5, 30, 0}};
    shell::testing::ScopedClock useClock{today};
    ScriptedInteraction ui;
    korvex::forms::ScopedInteraction useUi{ui};
};

TEST_F(CashChangeForm, WithoutTheLoginOrRight22NothingOpens) {
    struct {
        const char* what;
        bool granted;
        std::vector<int> rights;
    } cases[] = {{"refused login", false, {}}, {"granted without right 22", true, {1, 21}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction mine;
        korvex::forms::ScopedInteraction use(mine);
        loginAs(c.granted, c.rights);
        EXPECT_EQ(caj_carcajas::open(nullptr), nullptr);
        auto messages = mine.shown(Shown::Kind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("SIN AUTORIZACION DE ACCESO"));
        EXPECT_EQ(messages[0].title, QString());
    }
}

TEST_F(CashChangeForm, ShowsTheCurrentCashWithTheNewOneDisabled) {
    caj_carcajas form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Cambio de Caja"));
    EXPECT_EQ(form.fechaActual()->date().yyyymmdd, "20261226");
    EXPECT_EQ(form.cajaActual()->text(), QStringLiteral("05"));
    EXPECT_EQ(form.operadorActual()->text(), QStringLiteral("07"));
    EXPECT_EQ(form.nuevo()->currentIndex(), -1);
    EXPECT_FALSE(form.caja()->isEnabled());
    EXPECT_FALSE(form.fecha()->isEnabled());
    EXPECT_FALSE(form.operador()->isEnabled());
    EXPECT_FALSE(form.aceptar()->isEnabled());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

// Leaving the choice with anything but "SI", or after the login lost right
// 22, closes the form and leaves the row as it was.
TEST_F(CashChangeForm, LeavingTheChoiceWithoutSiOrRight22Closes) {
    struct {
        const char* what;
        int entry;
        std::vector<int> rightsThen;
        QString message;
    } cases[] = {
        {"NO", 1, {22}, QStringLiteral("No Se Modifica el Número de Caja")},
        {"nothing chosen", -1, {22}, QStringLiteral("No Se Modifica el Número de Caja")},
        {"right 22 lost", 0, {1}, QStringLiteral("Usuario sin Autorización")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction mine;
        korvex::forms::ScopedInteraction use(mine);
        caj_carcajas form;
        form.show();
        settle();
        publicVariables().setLogin(true, "7", c.rightsThen);
        form.nuevo()->setCurrentIndex(c.entry);
        form.choiceLeft();
        settle();
        EXPECT_FALSE(form.isVisible());
        auto messages = mine.shown(Shown::Kind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].title, QStringLiteral("MENSAJES DEL SISTEMA"));
        form.aceptar()->click();
        EXPECT_EQ(field("TURNRO"), "05");
    }
}

// Cerrar pressed while the choice holds the focus and "SI" is not chosen:
// the focus leaving the choice says so as the form closes.
TEST_F(CashChangeForm, CerrarFromTheChoiceSaysNothingChanges) {
    caj_carcajas form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.nuevo()->setFocus();
    settle();
    ASSERT_TRUE(form.nuevo()->hasFocus());
    QTest::mouseClick(form.cerrar(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(form.isVisible());
    auto messages = told();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("No Se Modifica el Número de Caja"));
    EXPECT_EQ(field("TURNRO"), "05");
}

TEST_F(CashChangeForm, TheModeOfTheRowPresetsTheNewDate) {
    struct {
        const char* tursino;
        std::string expected;
    } cases[] = {{"N", "20261227"}, {"S", ""}, {"X", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tursino);
        {
            Table t = Table::open(site.file(kTurnos));
            ASSERT_TRUE(t.first());
            t.setString("TURSINO", c.tursino);
        }
        auto form = opened();
        EXPECT_EQ(form->fecha()->date().yyyymmdd, c.expected);
        EXPECT_TRUE(form->fecha()->isEnabled());
        EXPECT_TRUE(form->caja()->isEnabled());
        EXPECT_TRUE(form->aceptar()->isEnabled());
        EXPECT_FALSE(form->fecha()->isReadOnly());  // mode N can still be edited
    }
}

TEST_F(CashChangeForm, ANumberNotAboveTheCurrentIsClearedOnLeavingItsBox) {
    {
        Table t = Table::open(site.file(kTurnos));
        ASSERT_TRUE(t.first());
        t.setString("TURNRO", "9 ");
        t.setDate("TURFEC", "20261227");
    }
    auto form = opened();
    form->caja()->setText(QStringLiteral("10"));  // "1" orders before "9"
    form->numberLeft();
    settle();
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text, QStringLiteral("DEBE INGRESAR UN NUMERO DE CAJA MAYOR..."));
    EXPECT_TRUE(form->caja()->text().isEmpty());
    EXPECT_FALSE(form->caja()->isEnabled());
    EXPECT_FALSE(form->fecha()->isEnabled());
    EXPECT_TRUE(form->aceptar()->isEnabled());
    // Choosing "SI" again enables the boxes and presets the date again.
    form->fecha()->setDate({"20200101"});
    form->choiceLeft();
    settle();
    EXPECT_TRUE(form->caja()->isEnabled());
    EXPECT_EQ(form->fecha()->date().yyyymmdd, "20261227");
    form->fecha()->setDate({"20261226"});
    form->caja()->setText(QStringLiteral("99"));
    form->numberLeft();
    EXPECT_EQ(told().back().text, QStringLiteral("LA FECHA DE CAJA DEBE SER MAYOR ó IGUAL"));
}

TEST_F(CashChangeForm, AceptarAsksAndStopsAtABlankNumberOrOperator) {
    auto form = opened();
    form->caja()->setText(QStringLiteral("06"));
    ui.answer(Answer::No);
    form->aceptar()->click();
    auto messages = told();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("¿Confirma los Datos?"));
    EXPECT_EQ(messages[0].title, QStringLiteral("Corbelin"));
    EXPECT_EQ(messages[0].buttons, korvex::forms::Buttons::YesNo);
    EXPECT_EQ(messages[0].defaultAnswer, Answer::No);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->caja()->text(), QStringLiteral("06"));

    form->caja()->setText(QStringLiteral("  "));
    form->operador()->setText(QStringLiteral("12"));
    ui.answer(Answer::Yes);
    form->aceptar()->click();
    EXPECT_EQ(told().back().text, QStringLiteral("Debe Ingresar Nro de Caja"));
    form->caja()->setText(QStringLiteral("06"));
    form->operador()->setText(QString());
    ui.answer(Answer::Yes);
    form->aceptar()->click();
    EXPECT_EQ(told().back().text, QStringLiteral("Debe Ingresar Nro de Operador"));
    EXPECT_EQ(told().back().title, QStringLiteral("MENSAJES DEL SISTEMA"));
    settle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(field("TURNRO"), "05");
}

TEST_F(CashChangeForm, AChangeWritesNumberDateAndOperatorAndKeepsTheRest) {
    auto form = opened();
    typeNew(*form, "06", "12");  // today's date, preset by mode N
    ui.answer(Answer::Yes);
    form->aceptar()->click();
    settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(told().size(), 1u);  // the question only: no message after the write
    EXPECT_EQ(field("TURNRO"), "06");
    EXPECT_EQ(field("TURFEC"), "20261227");
    EXPECT_EQ(field("TUROPE"), "12");
    EXPECT_EQ(field("TURSINO"), "N");
    EXPECT_EQ(field("TURMOV"), "0X");
    EXPECT_EQ(field("TURCOD"), "REF");
    EXPECT_EQ(field("TURREN"), "000001");
}

// "Aceptar" applies the rule: a date edited after the number box was left
// is caught, nothing is written and the form stays open.
TEST_F(CashChangeForm, ADateEditedAfterTheNumberIsCaughtByAceptar) {
    auto form = opened();
    typeNew(*form, "01", "12");  // accepted: a later date
    ASSERT_TRUE(told().empty());
    form->fecha()->setDate({"20261225"});
    ui.answer(Answer::Yes);
    form->aceptar()->click();
    settle();
    EXPECT_EQ(told().back().text, QStringLiteral("LA FECHA DE CAJA DEBE SER MAYOR ó IGUAL"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(field("TURNRO"), "05");
    EXPECT_EQ(field("TURFEC"), "20261226");
}

// Two workstations open the cash change on the cash "05" and both type
// "06": the first writes; the second is refused under the lock, is shown
// the cash now open and writes nothing.
TEST_F(CashChangeForm, TwoWorkstationsFromOneReadingTheSecondIsRefused) {
    {
        Table t = Table::open(site.file(kTurnos));
        ASSERT_TRUE(t.first());
        t.setDate("TURFEC", "20261227");
    }
    auto first = opened();
    auto second = opened();
    typeNew(*first, "06", "12");
    typeNew(*second, "06", "13");
    ASSERT_TRUE(told().empty());
    ui.answer(Answer::Yes).answer(Answer::Yes);
    first->aceptar()->click();
    second->aceptar()->click();
    settle();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(told().back().text, QStringLiteral("DEBE INGRESAR UN NUMERO DE CAJA MAYOR..."));
    EXPECT_EQ(second->cajaActual()->text(), QStringLiteral("06"));
    EXPECT_EQ(second->operadorActual()->text(), QStringLiteral("12"));
    EXPECT_TRUE(second->caja()->text().isEmpty());
    EXPECT_EQ(field("TURNRO"), "06");
    EXPECT_EQ(field("TUROPE"), "12");
}

// The row locked by another workstation: the shift editor's prompt, Enter
// tries again, Esc gives up; nothing is written, the operator is told and
// SYS_ERR has the row. Once the other lets go the same press writes.
TEST_F(CashChangeForm, ARowHeldElsewhereAndEscWritesNothingAndLogs) {
    auto form = opened();
    typeNew(*form, "06", "12");
    korvex::testing::Signal locked, release;
    korvex::testing::Child other([&] {
        Table t = Table::open(site.file(kTurnos));
        if (!t.lockRecord(1))
            return 1;
        locked.notify();
        release.waitFor();
        return 0;
    });
    ASSERT_TRUE(locked.waitFor());
    ui.answer(Answer::Yes).answer(Answer::Retry).answer(Answer::Cancel);
    form->aceptar()->click();
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(field("TURNRO"), "05");
    auto messages = told();
    ASSERT_EQ(messages.size(), 4u);
    for (int i : {1, 2}) {
        EXPECT_EQ(messages[i].text, shell::forms::kTurnosLockRetry);
        EXPECT_EQ(messages[i].buttons, korvex::forms::Buttons::RetryCancel);
    }
    EXPECT_TRUE(messages[3].text.startsWith(shell::forms::kTurnosNotWritten));
    Table log = Table::open(site.file(kSysErr));
    EXPECT_EQ(log.recCount(), 1u);
    settle();
    EXPECT_TRUE(form->isVisible());

    ui.answer(Answer::Yes);
    form->aceptar()->click();
    EXPECT_EQ(field("TURNRO"), "06");
}

TEST_F(CashChangeForm, ATableWithoutARowIsToldAndLogged) {
    auto form = opened();
    typeNew(*form, "06", "12");
    {
        Table t = Table::open(site.file(kTurnos));
        ASSERT_TRUE(t.first());
        t.deleteRecord();
    }
    ui.answer(Answer::Yes);
    form->aceptar()->click();
    EXPECT_TRUE(told().back().text.startsWith(shell::forms::kTurnosHasNoRow));
    Table log = Table::open(site.file(kSysErr));
    EXPECT_EQ(log.recCount(), 1u);
}

// The shift row lives in the default folder or the legacy one; without it
// the operator is told which table is missing and where it belongs, and the
// log keeps where else it was sought.
TEST_F(CashChangeForm, AMissingShiftTableIsNamedToTheOperator) {
    std::filesystem::remove(site.file(kTurnos));
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    korvex::forms::guarded("caj_carcajas", [&] { registry.open("caj_carcajas", nullptr); });
    ASSERT_FALSE(told().empty());
    EXPECT_TRUE(told().back().text.contains(
        QStringLiteral("NO SE ENCUENTRA LA TABLA TURNOS (\\oldsys\\prg\\dbf\\TURNOS.DBF)")))
        << told().back().text.toStdString();
    Table log = Table::open(site.file(kSysErr));
    ASSERT_EQ(log.recCount(), 1u);
    ASSERT_TRUE(log.first());
    EXPECT_NE(log.getString("ERR_MES").find("TURNOS.DBF: not found"), std::string::npos)
        << log.getString("ERR_MES");
}

TEST_F(CashChangeForm, TheMenuOpensItBehindTheLogin) {
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    QWidget* w = registry.open("caj_carcajas", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    w->close();
    settle();
    loginAs(true, {1});
    EXPECT_EQ(registry.open("caj_carcajas", nullptr), nullptr);
}

}  // namespace
}  // namespace korvex::accounts::forms
