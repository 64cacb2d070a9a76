// The shift editor: closed without right 1 (nothing of the row shown,
// nothing written); with it, "Actualiza" writes the five fields and leaves
// the reference code and line; a row held by another process prompts, and
// giving up writes nothing, is told and logged.
#include "shell/forms/frm_turnos.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "accounts/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/public_variables.h"
#include "shell/core/tests/login_fixture.h"
#include "shell/forms/acceso_usuarios.h"
#include "shell/forms/admin_forms.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/login_gate.h"
#include "shell/forms/tests/forms_fixture.h"
#include "tests/support/child_process.h"

namespace korvex::shell::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::publicVariables;
using table::Table;

// Puts one shift row in a fixture table, opens the form under a scripted login and compares the
// row on disk with what the form showed and wrote. The login runner must be set before the form is
// built, and posted events must run after it is shown, because only then has the form settled
// whether it stays open. The lock test holds the row from a second process and steps through it
// with two signals.
constexpr std::string_view kTurnos = "\\oldsys\\prg\\dbf\\turnos";

// Swaps in a login runner and puts the earlier one back at the end of its life. Scopes that
// overlap must therefore end in reverse order.
class ScopedLoginRunner {
  public:
    explicit ScopedLoginRunner(LoginRunner r) : before_(setLoginRunner(std::move(r))) {}
    ~ScopedLoginRunner() { setLoginRunner(std::move(before_)); }

  private:
    LoginRunner before_;
};

class FrmTurnosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table t = fx.site.create(kTurnos, accounts::tables::turnos());
        table::Record r = t.blankRecord();
        r.setString("TURNRO", "05");
        r.setDate("TURFEC", "20240310");
        r.setString("TUROPE", "07");
        r.setString("TURSINO", "N");
        r.setString("TURMOV", "0X");
        r.setString("TURCOD", "REF");
        r.setString("TURREN", "000001");
        t.append(r);
        fx.site.create("\\oldsys\\prg\\dbf\\sys_err", tables::sysErr());
        installErrorLog([] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
        // The public variables outlive a test, so a login left by an earlier one is cleared here.
        publicVariables().setLogin(false, "", {});
    }
    // The login the form's dialog leaves.
    void loginAs(bool granted, std::vector<int> rights) {
        // On a second call emplace() first destroys the old scope, which restores the earlier
        // runner, and then installs the new one. The arguments are captured by copy because the
        // runner is called after loginAs() has returned.
        runner_.emplace([granted, rights](LoginDialog, QWidget*) {
            publicVariables().setLogin(granted, "7", rights);
        });
    }
    // Opens the table anew on each call, so it reads what was written and not what the form holds.
    // Text comes back untrimmed, padded to the field's width.
    std::string field(std::string_view name) {
        Table t = Table::open(fx.site.file(kTurnos));
        EXPECT_TRUE(t.first());
        return name == "TURFEC" ? t.getDate(name) : t.getString(name);
    }
    void showAndSettle(QWidget& w) {
        w.show();
        // Delivers what the form posted to itself when shown; without it a form without the right
        // would still be open when the test looks.
        QCoreApplication::sendPostedEvents();
    }
    testing::FormsFixture fx;
    std::optional<ScopedLoginRunner> runner_;
};

TEST_F(FrmTurnosTest, ClosesWithoutRightOneAndShowsNothingOfTheRow) {
    struct {
        bool granted;
        std::vector<int> rights;
    } cases[] = {{true, {2, 22}}, {false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.granted ? "granted without right 1" : "refused login");
        // Each case gets its own operator, so the count of one message holds for the second case
        // too.
        korvex::forms::ScriptedInteraction ui;
        korvex::forms::ScopedInteraction use(ui);
        loginAs(c.granted, c.rights);
        frm_turnos form;
        EXPECT_TRUE(form.numero()->text().isEmpty());
        showAndSettle(form);
        EXPECT_FALSE(form.isVisible());
        auto told = testing::messages(ui);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, QStringLiteral("Usuario sin Autorización"));
        EXPECT_EQ(told[0].title, QStringLiteral("MENSAJES DEL SISTEMA"));
        // The boxes are empty here, so a write that got through would blank the shift number.
        form.actualiza()->click();
        EXPECT_EQ(field("TURNRO"), "05");
    }
}

TEST_F(FrmTurnosTest, ActualizaWritesTheFiveFieldsAndNotTheReference) {
    loginAs(true, {1});
    frm_turnos form;
    showAndSettle(form);
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Configuracion de Turnos"));
    EXPECT_EQ(form.codigo()->text(), QStringLiteral("REF"));
    EXPECT_EQ(form.linea()->text(), QStringLiteral("000001"));
    EXPECT_EQ(form.numero()->text(), QStringLiteral("05"));
    EXPECT_EQ(form.fecha()->date().yyyymmdd, "20240310");
    EXPECT_EQ(form.operador()->text(), QStringLiteral("07"));
    EXPECT_EQ(form.pideFecha()->text(), QStringLiteral("N"));
    EXPECT_EQ(form.tipoMovim()->text(), QStringLiteral("0X"));

    // The two reference boxes take new text, but the row must keep "REF" and "000001" when the
    // other five fields are written.
    form.codigo()->setText(QStringLiteral("XYZ"));
    form.linea()->setText(QStringLiteral("999999"));
    form.numero()->setText(QStringLiteral("9"));  // as typed: no test of the hints
    ASSERT_TRUE(form.fecha()->setDate({"20240311"}));
    form.operador()->setText(QStringLiteral("12"));
    form.pideFecha()->setText(QStringLiteral("Q"));
    form.tipoMovim()->setText(QStringLiteral("04"));
    // The second press shows that the form can write again after its own write and leaves the same
    // row.
    for (int press = 0; press < 2; ++press) {
        form.actualiza()->click();
        // The field is two characters wide, so "9" is stored with a blank after it.
        EXPECT_EQ(field("TURNRO"), "9 ");
        EXPECT_EQ(field("TURFEC"), "20240311");
        EXPECT_EQ(field("TUROPE"), "12");
        EXPECT_EQ(field("TURSINO"), "Q");
        EXPECT_EQ(field("TURMOV"), "04");
        EXPECT_EQ(field("TURCOD"), "REF");
        EXPECT_EQ(field("TURREN"), "000001");
    }
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(testing::messages(fx.ui).empty());
}

TEST_F(FrmTurnosTest, TheReferenceFieldsOnDiskAtTheWriteAreKept) {
    // Another writer changed the reference line after the form read the row:
    // the write keeps what is on disk, not the form's old copy.
    loginAs(true, {1});
    frm_turnos form;
    showAndSettle(form);
    {
        Table t = Table::open(fx.site.file(kTurnos));
        ASSERT_TRUE(t.first());
        t.setString("TURREN", "000002");
    }
    form.actualiza()->click();
    EXPECT_EQ(field("TURREN"), "000002");
}

TEST_F(FrmTurnosTest, ARowHeldByAnotherProcessPromptsAndEscWritesNothing) {
    loginAs(true, {1});
    frm_turnos form;
    showAndSettle(form);
    form.numero()->setText(QStringLiteral("06"));

    korvex::testing::Signal locked, release;
    korvex::testing::Child other([&] {
        Table t = Table::open(fx.site.file(kTurnos));
        // If the lock fails the child ends with 1 and sends no signal, so the test stops at the
        // wait below instead of going on with a free row.
        if (!t.lockRecord(1))
            return 1;
        locked.notify();
        release.waitFor();
        return 0;
    });
    ASSERT_TRUE(locked.waitFor());
    // Two answers mean two prompts; with the notice that nothing was written, that makes the three
    // messages counted below.
    fx.ui.answer(Answer::Retry).answer(Answer::Cancel);  // Enter once, then Esc
    form.actualiza()->click();
    // The child waits for this before it ends, so it must come before wait(). It also frees the
    // row for the last press.
    release.notify();
    EXPECT_EQ(other.wait(), 0);

    EXPECT_EQ(field("TURNRO"), "05");
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(told[i].text,
                  QStringLiteral("INTENTANDO GRABAR...TURNOS.DBF ....Presione « ENTER »"));
        EXPECT_EQ(told[i].buttons, korvex::forms::Buttons::RetryCancel);
    }
    EXPECT_TRUE(told[2].text.startsWith(kTurnosNotWritten));
    Table log = Table::open(fx.site.file("\\oldsys\\prg\\dbf\\sys_err"));
    ASSERT_EQ(log.recCount(), 1u);
    ASSERT_TRUE(log.first());
    // A row locked elsewhere is logged under code 2.
    EXPECT_EQ(table::trim(log.getString("ERR_NRO")), "2");
    EXPECT_TRUE(form.isVisible());

    // Once the other process let go, the same press writes.
    form.actualiza()->click();
    // The typed "06" stayed in the box through the refusal, so nothing had to be entered again.
    EXPECT_EQ(field("TURNRO"), "06");
}

TEST_F(FrmTurnosTest, OpenedFromTheMenuThroughTheRealLoginDialog) {
    testing::addSellers(fx.site);
    std::string password = "abc";
    // Replaces the scripted login with the real dialog, driven by key presses, so the right comes
    // from the seller's row and not from the test.
    ScopedLoginRunner real([&](LoginDialog, QWidget* parent) {
        acceso_usuarios d(parent);
        QTest::keyClicks(d.codigo(), QStringLiteral("34"));  // right 1
        QTest::keyClick(d.codigo(), Qt::Key_Return);
        QTest::keyClicks(d.clave(), QStringLiteral("x"));
        QTest::keyClick(d.clave(), Qt::Key_Return);
    });
    FormRegistry registry;
    registerAdminForms(registry);
    QWidget* w = registry.open("frm_turnos", nullptr);
    ASSERT_NE(w, nullptr);
    // The form decides whether to stay open while these events run, so the visibility test means
    // something only after them.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(testing::messages(fx.ui).empty());
    w->close();
}

}  // namespace
}  // namespace korvex::shell::forms
