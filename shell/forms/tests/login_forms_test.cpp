// The login dialogs driven through their boxes: the public variables they
// leave, their messages, the password never shown and wiped from its box;
// the gates of the guarded forms with their refusal texts; audito with the
// retry prompt.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/forms/boxes.h"
#include "platform/forms/public_variables.h"
#include "platform/table/table.h"
#include "shell/core/tests/login_fixture.h"
#include "shell/forms/acceso_usuarios.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/login_gate.h"
#include "shell/forms/tests/forms_fixture.h"
#include "tests/support/child_process.h"

namespace korvex::shell::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::publicVariables;
using table::Table;

// Types into the boxes as the operator does and leaves each with Enter.
void typeLogin(acceso_usuarios& d, const QString& code, const QString& password) {
    // Enter on the code box comes before the password is typed: it looks the seller up and leaves
    // that box. Enter on the password box then decides the login and ends the dialog, so callers
    // read the public variables as soon as this returns.
    QTest::keyClicks(d.codigo(), code);
    QTest::keyClick(d.codigo(), Qt::Key_Return);
    QTest::keyClicks(d.clave(), password);
    QTest::keyClick(d.clave(), Qt::Key_Return);
}

// Collects the numbers of the rights now set, from 1 to 25 in rising order. Tests compare the
// whole list, so a right granted by mistake fails them just as a missing one does: seller 12 must
// give exactly 3 and 12.
std::vector<int> grantedRights() {
    std::vector<int> out;
    for (int i = 1; i <= 25; ++i)
        if (publicVariables().right(i))
            out.push_back(i);
    return out;
}

// GoogleTest builds a new fixture for each test, so tables and recorded messages start afresh.
// Only state held outside the fixture, such as the public variables, has to be reset by hand in
// SetUp.
class LoginFormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::addSellers(fx.site);
        fx.site.create("\\oldsys\\prg\\dbf\\sys_err", tables::sysErr());
        // The folder returned here is the one where sys_err was just created. The audito test
        // counts the rows of that table, so the two paths must stay the same.
        installErrorLog([] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
        // The public variables are shared by the dialogs, the gates and the tests. Without this
        // reset a grant left by an earlier test could make a refused login look granted.
        publicVariables().setLogin(false, "", {});
    }
    testing::FormsFixture fx;
};

TEST_F(LoginFormsTest, AGrantedLoginHandsOverTheSellersRights) {
    acceso_usuarios d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Acceso de Usuarios"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(d.clave()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(d.codigo(), QStringLiteral("12"));
    QTest::keyClick(d.codigo(), Qt::Key_Return);
    EXPECT_EQ(d.nombre()->text(), QStringLiteral("Doce"));
    EXPECT_EQ(publicVariables().text("voy"), "*");  // not before the password
    QTest::keyClicks(d.clave(), QStringLiteral("Secreto"));
    QTest::keyClick(d.clave(), Qt::Key_Return);
    EXPECT_EQ(publicVariables().text("voy"), " ");
    EXPECT_EQ(publicVariables().wvende(), "12");
    EXPECT_EQ(grantedRights(), (std::vector<int>{3, 12}));
    EXPECT_TRUE(d.clave()->text().isEmpty());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(testing::messages(fx.ui).empty());
}

TEST_F(LoginFormsTest, AGrantFollowedByARefusalClearsTheRights) {
    {
        acceso_usuarios d;
        typeLogin(d, QStringLiteral("1"), QStringLiteral("abc"));
        // Checks that a right really was set. Otherwise finding it cleared below would prove
        // nothing.
        ASSERT_TRUE(publicVariables().right(1));
    }
    acceso_usuarios d;
    // The dialog opening clears the login already.
    EXPECT_EQ(publicVariables().text("voy"), "*");
    EXPECT_FALSE(publicVariables().right(1));
    // The same letters in capitals are refused where "abc" was granted to seller 1, so the case of
    // a password counts.
    typeLogin(d, QStringLiteral("1"), QStringLiteral("ABC"));
    EXPECT_EQ(publicVariables().text("voy"), "*");
    EXPECT_TRUE(grantedRights().empty());
    // A refusal still leaves the typed seller code in wvende. Code that wants to know whether the
    // login was granted must read voy, not wvende.
    EXPECT_EQ(publicVariables().wvende(), "1");
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("Error en Pasword Ingresado"));
    EXPECT_EQ(told[0].title, QStringLiteral("MENSAJES DEL SISTEMA"));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(LoginFormsTest, UnknownAndEmptyCodesTellTheirMessagesInTurn) {
    // Both dialogs go through the same two steps, and told lists the messages in the order they
    // appear. With an empty code the plain dialog gives the same message at both steps, while the
    // variant treats it as an unknown seller and then reports the password.
    struct {
        bool variant;
        QString code;
        QStringList told;
    } cases[] = {
        {false,
         QStringLiteral("9"),
         {QStringLiteral("VENDEDOR NO ENCONTRADO"), QStringLiteral("Error en Pasword Ingresado")}},
        {false,
         QString(),
         {QStringLiteral("NO INGRESO NUMERO DE VENDEDOR..."),
          QStringLiteral("NO INGRESO NUMERO DE VENDEDOR...")}},
        {true,
         QStringLiteral("9"),
         {QStringLiteral("Vendedor No Encontrado"), QStringLiteral("Error en Pasword Ingresado")}},
        {true,
         QString(),
         {QStringLiteral("Vendedor No Encontrado"), QStringLiteral("Error en Pasword Ingresado")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.variant ? "iacceso " : "acceso ") + c.code.toStdString());
        // Each case gets its own interaction, so its message list starts empty. The dialog is
        // declared after it and is therefore destroyed first, while the interaction is still in
        // place.
        korvex::forms::ScriptedInteraction ui;
        korvex::forms::ScopedInteraction use(ui);
        std::unique_ptr<acceso_usuarios> d(c.variant ? new iacceso_usuarios : new acceso_usuarios);
        typeLogin(*d, c.code, QStringLiteral("abc"));
        QStringList told;
        for (const auto& m : testing::messages(ui)) {
            told << m.text;
            EXPECT_EQ(m.title, QStringLiteral("MENSAJES DEL SISTEMA"));
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(publicVariables().text("voy"), "*");
    }
}

TEST_F(LoginFormsTest, TheVariantGrantsOneToThirteenAndTwentyTwoAndKeepsWvende) {
    // A value that differs from the code typed below. If the variant wrote the seller into wvende,
    // the last check would find "1" and not "34".
    publicVariables().setText("wvende", "34");
    iacceso_usuarios d;
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);  // shown, but it does not close
    typeLogin(d, QStringLiteral("1"), QStringLiteral("abc"));
    EXPECT_EQ(publicVariables().text("voy"), " ");
    EXPECT_EQ(grantedRights(), (std::vector<int>{1, 22}));  // not 14 nor 23
    EXPECT_EQ(publicVariables().wvende(), "34");
}

TEST_F(LoginFormsTest, TheDialogIsLeftOnlyThroughThePasswordBox) {
    acceso_usuarios d;
    d.show();
    // Escape and close() reach a dialog by different routes, reject and the close event, so each
    // is tried. Neither may hide it or change the refused state.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(publicVariables().text("voy"), "*");
}

TEST_F(LoginFormsTest, ThePasswordIsNeverShown) {
    acceso_usuarios d;
    QTest::keyClicks(d.codigo(), QStringLiteral("12"));
    QTest::keyClick(d.codigo(), Qt::Key_Return);
    // One letter off from the password that seller 12 is granted with, so the login is refused and
    // a message is shown for the loop below to search.
    QTest::keyClicks(d.clave(), QStringLiteral("Secretx"));
    EXPECT_EQ(d.clave()->displayText(), QStringLiteral("*******"));
    QTest::keyClick(d.clave(), Qt::Key_Return);
    EXPECT_TRUE(d.clave()->text().isEmpty());
    // Wiping the text is not enough if the box keeps its undo history, because an undo would bring
    // the password back.
    EXPECT_FALSE(d.clave()->isUndoAvailable());
    for (const auto& m : fx.ui.shown()) {
        EXPECT_FALSE(m.text.contains(QStringLiteral("Secret"))) << m.text.toStdString();
    }
}

TEST_F(LoginFormsTest, AMissingSellerTableLeavesTheLoginRefused) {
    {
        // A granted login first, so that there are rights to lose. The failed login below must not
        // leave this grant standing.
        acceso_usuarios d;
        typeLogin(d, QStringLiteral("1"), QStringLiteral("abc"));
    }
    std::filesystem::remove(fx.site.file(testing::kVendePath));
    // The error reaches the caller as an exception, and the variables are already back to refused
    // by then. Whoever catches it can go by voy.
    EXPECT_THROW(runLogin(LoginDialog::AccesoUsuarios), table::TableError);
    EXPECT_EQ(publicVariables().text("voy"), "*");
    EXPECT_FALSE(publicVariables().right(1));
}

// Puts a login runner in place for one scope and gives the previous one back in the destructor.
// That also happens when an ASSERT leaves the test early, so a fake login can't leak into later
// tests.
class ScopedLoginRunner {
  public:
    explicit ScopedLoginRunner(LoginRunner r) : before_(setLoginRunner(std::move(r))) {}
    ~ScopedLoginRunner() { setLoginRunner(std::move(before_)); }

  private:
    LoginRunner before_;
};

TEST_F(LoginFormsTest, GatesGoOnOnlyWithTheirRightAndTellTheirRefusal) {
    // Each row gives what the login grants and what the gate must then do. For frm_turnos, right 1
    // passes while rights 2 and 22 are refused with a titled message. At frm_preventa.Estado a
    // refused login stops without a word, but a granted one lacking right 22 is told.
    struct {
        const char* guarded;
        bool granted;
        std::vector<int> rights;
        bool goesOn;
        QString told;  // empty: nothing
        QString title;
    } cases[] = {
        {"frm_turnos", true, {1}, true, {}, {}},
        {"frm_turnos",
         true,
         {2, 22},
         false,
         QStringLiteral("Usuario sin Autorización"),
         QStringLiteral("MENSAJES DEL SISTEMA")},
        {"frm_recianmat", true, {3}, true, {}, {}},
        {"frm_trmanual", true, {1}, false, QStringLiteral("SIN AUTORIZACION DE ACCESO"), {}},
        {"frm_trprmalote", false, {}, false, QStringLiteral("SIN AUTORIZACION DE ACCESO"), {}},
        {"frm_anulapreventa", true, {12}, true, {}, {}},
        {"frm_anulapreventa", false, {}, false, QStringLiteral("SIN AUTORIZACION DE ACCESO"), {}},
        {"caj_carcajas", true, {1, 12}, false, QStringLiteral("SIN AUTORIZACION DE ACCESO"), {}},
        {"caj_carcajas", true, {22}, true, {}, {}},
        {"frm_preventa.Estado", true, {22}, true, {}, {}},
        {"frm_preventa.Estado",
         true,
         {1},
         false,
         QStringLiteral("Usuario sin Autorización"),
         QStringLiteral("MENSAJES DEL SISTEMA")},
        {"frm_preventa.Estado", false, {}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guarded);
        LoginDialog ran{};
        // Takes the place of the dialog: it notes which one the gate asked for and sets the public
        // variables as a login would, so no boxes are typed into. It holds references to ran and
        // c, which both outlive the runner within this round.
        ScopedLoginRunner runner([&](LoginDialog dialog, QWidget*) {
            ran = dialog;
            publicVariables().setLogin(c.granted, "7", c.rights);
        });
        korvex::forms::ScriptedInteraction ui;
        korvex::forms::ScopedInteraction use(ui);
        EXPECT_EQ(passGate(c.guarded), c.goesOn);
        EXPECT_EQ(ran, rightGate(c.guarded).dialog);
        auto told = testing::messages(ui);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text, c.told);
            EXPECT_EQ(told[0].title, c.title);
        }
    }
}

TEST_F(LoginFormsTest, AuditoGivenUpWhileHeldElsewhereIsToldAndLogged) {
    fx.site.create("\\oldsys\\prg\\dbf\\audi", tables::audi());
    const auto audiFile = fx.site.file("\\oldsys\\prg\\dbf\\audi");
    // One call with nothing in its way, to show that a row is normally written. The later count of
    // 1 then means that the second call added none.
    audito("7", "CLI04", "E");
    ASSERT_EQ(Table::open(audiFile).recCount(), 1u);

    // Made before the child so that both processes have them. locked tells the parent that the
    // file is held, and release tells the child that it may let go.
    korvex::testing::Signal locked, release;
    korvex::testing::Child other([&] {
        Table t = Table::open(audiFile);
        if (!t.lockFile())
            return 1;
        locked.notify();
        release.waitFor();
        return 0;
    });
    // Without this wait audito could write its row before the other process has the lock, and no
    // prompt would appear.
    ASSERT_TRUE(locked.waitFor());
    // Two answers mean two failed attempts: Retry brings the same prompt again, and Cancel gives
    // up. With the closing "está en uso" message that makes the three expected below.
    fx.ui.answer(Answer::Retry).answer(Answer::Cancel);
    audito("7", "CLI04", "E");
    // Sent only after audito has returned, so the file stays locked through both attempts.
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(Table::open(audiFile).recCount(), 1u);
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("INTENTANDO GRABAR")));
    EXPECT_EQ(told[1].text, told[0].text);
    EXPECT_TRUE(told[2].text.startsWith(QStringLiteral("AUDI.DBF está en uso")));
    Table log = Table::open(fx.site.file("\\oldsys\\prg\\dbf\\sys_err"));
    ASSERT_EQ(log.recCount(), 1u);
    ASSERT_TRUE(log.first());
    EXPECT_EQ(table::trim(log.getString("ERR_NRO")), "2");
}

}  // namespace
}  // namespace korvex::shell::forms
