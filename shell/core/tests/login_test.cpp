// The login rule: the whole two-character code looked up, trimmed passwords
// compared with letter case counting, the messages of each dialog, and the
// rights each dialog hands over.
#include "shell/core/login.h"

#include <gtest/gtest.h>

#include "shell/core/rights.h"
#include "shell/core/secret.h"
#include "shell/core/tests/login_fixture.h"

namespace korvex::shell {
namespace {

using table::Table;

class LoginTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::addSellers(site); }
    Table vende() { return Table::open(site.file(testing::kVendePath), tables::vende()); }
    testing::SiteFixture site;
};

struct Case {
    LoginDialog dialog;
    std::string_view code;
    std::string_view password;
    const char* codeMessage;  // nullptr: none
    const char* passwordMessage;
    std::vector<int> rights;  // granted when passwordMessage is null
};

constexpr auto A = LoginDialog::AccesoUsuarios;
constexpr auto I = LoginDialog::IAccesoUsuarios;
const char* const kWrong = "Error en Pasword Ingresado";

TEST_F(LoginTest, CaseTable) {
    const Case cases[] = {
        // a one-character code is the character and a blank
        {A, "1", "abc", nullptr, nullptr, {1, 14, 22, 23}},
        {A, "1 ", "abc", nullptr, nullptr, {1, 14, 22, 23}},
        // blanks of the typed password at both ends do not count
        {A, "1", "  abc  ", nullptr, nullptr, {1, 14, 22, 23}},
        {A, "1", "ab", nullptr, kWrong, {}},        // the beginning of the stored one
        {A, "1", "abcd", nullptr, kWrong, {}},      // longer
        {A, "1", "", nullptr, kWrong, {}},          // empty against a stored one
        {A, "1", "a bc", nullptr, kWrong, {}},      // blanks inside count
        {A, "12", "secreto", nullptr, kWrong, {}},  // letter case counts
        {A, "12", "Secreto", nullptr, nullptr, {3, 12}},
        // "3" is "3 ", which no seller has, although "34" begins with it
        {A, "3", "x", "VENDEDOR NO ENCONTRADO", kWrong, {}},
        {A, "99", "abc", "VENDEDOR NO ENCONTRADO", kWrong, {}},
        {A, "", "abc", "NO INGRESO NUMERO DE VENDEDOR...", "NO INGRESO NUMERO DE VENDEDOR...", {}},
        {A, "  ", "", "NO INGRESO NUMERO DE VENDEDOR...", "NO INGRESO NUMERO DE VENDEDOR...", {}},
        // a blank stored password is matched by a blank entry
        {A, "A", "", nullptr, nullptr, {2}},
        {A, "A", "   ", nullptr, nullptr, {2}},
        {A, "A", "x", nullptr, kWrong, {}},
        // the variant: rights 1 to 13 and 22 only, its own not-found text
        {I, "1", "abc", nullptr, nullptr, {1, 22}},
        {I, "12", "Secreto", nullptr, nullptr, {3, 12}},
        {I, "3", "x", "Vendedor No Encontrado", kWrong, {}},
        {I, "", "", "Vendedor No Encontrado", kWrong, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog == A ? "acceso " : "iacceso ") + "code '" +
                     std::string(c.code) + "' password '" + std::string(c.password) + "'");
        Table t = vende();
        LoginCheck check(c.dialog);
        CodeStep step = check.leaveCode(t, c.code);
        EXPECT_EQ(step.message.has_value(), c.codeMessage != nullptr);
        if (c.codeMessage && step.message) {
            EXPECT_EQ(*step.message, c.codeMessage);
        }
        EXPECT_EQ(step.found, c.codeMessage == nullptr);
        Secret typed(c.password);
        LoginOutcome out = check.leavePassword(typed);
        EXPECT_TRUE(typed.empty());
        EXPECT_EQ(out.granted, c.passwordMessage == nullptr);
        EXPECT_EQ(out.message.has_value(), c.passwordMessage != nullptr);
        if (c.passwordMessage && out.message) {
            EXPECT_EQ(*out.message, c.passwordMessage);
        }
        EXPECT_EQ(out.rights, c.rights);
    }
}

TEST_F(LoginTest, CodeWithoutTrailingBlanksIsWvendeAndTheNameIsShown) {
    Table t = vende();
    LoginCheck check(A);
    CodeStep step = check.leaveCode(t, "1 ");
    EXPECT_EQ(check.wvende(), "1");
    EXPECT_EQ(step.vennom, "Uno");
}

TEST_F(LoginTest, AnUnknownCodeForgetsTheSellerFoundBefore) {
    // Found "12", then the code box is left again with an unknown code: the
    // password of "12" no longer opens.
    Table t = vende();
    LoginCheck check(A);
    ASSERT_TRUE(check.leaveCode(t, "12").found);
    EXPECT_FALSE(check.leaveCode(t, "99").found);
    Secret typed("Secreto");
    EXPECT_FALSE(check.leavePassword(typed).granted);
}

TEST_F(LoginTest, TheStoredPasswordIsHeldForOneComparisonOnly) {
    Table t = vende();
    LoginCheck check(A);
    ASSERT_TRUE(check.leaveCode(t, "12").found);
    // The handle no longer stands on the seller's row.
    EXPECT_TRUE(t.eof());
    Secret first("Secreto");
    ASSERT_TRUE(check.leavePassword(first).granted);
    Secret again("Secreto");
    EXPECT_FALSE(check.leavePassword(again).granted);
}

TEST_F(LoginTest, AnUnstorableTypedPasswordMatchesNothing) {
    Table t = vende();
    LoginCheck check(A);
    ASSERT_TRUE(check.leaveCode(t, "A").found);
    Secret typed("");  // what is left of a password of characters the code page has not
    EXPECT_FALSE(check.leavePassword(typed, false).granted);
}

TEST(RightsHandedOver, AccesoAllIaccesoOneToThirteenAndTwentyTwo) {
    EXPECT_EQ(rightsHandedOver(A).size(), 25u);
    EXPECT_EQ(rightsHandedOver(I),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22}));
}

TEST(Secret, ConstantTimeEqualsAndWipe) {
    struct {
        std::string_view a, b;
        bool equal;
    } cases[] = {{"", "", true},        {"abc", "abc", true},
                 {"abc", "abd", false}, {"abc", "ab", false},
                 {"ab", "abc", false},  {"Abc", "abc", false},
                 {"", "a", false},      {std::string_view("a\0", 2), "a", false}};
    for (const auto& c : cases)
        EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;

    std::string heap(100, 'p');
    const char* buffer = heap.data();
    const std::size_t capacity = heap.capacity();
    wipe(heap);
    EXPECT_TRUE(heap.empty());
    ASSERT_EQ(heap.data(), buffer);  // the same buffer, now zeroed
    for (std::size_t i = 0; i < capacity; ++i)
        ASSERT_EQ(buffer[i], '\0') << i;

    Secret s("short");
    Secret moved(std::move(s));
    EXPECT_TRUE(s.empty());  // NOLINT(bugprone-use-after-move): the source is wiped
    EXPECT_EQ(moved.view(), "short");
}

TEST(RightGates, EachGuardedFormWithItsRightDialogAndRefusal) {
    struct {
        const char* guarded;
        int right;
        LoginDialog dialog;
        const char* refusal;
        const char* title;
    } cases[] = {
        {"frm_turnos", 1, A, "Usuario sin Autorización", "MENSAJES DEL SISTEMA"},
        {"frm_recianmat", 3, A, "SIN AUTORIZACION DE ACCESO", ""},
        {"frm_trmanual", 3, A, "SIN AUTORIZACION DE ACCESO", ""},
        {"frm_trprmalote", 3, A, "SIN AUTORIZACION DE ACCESO", ""},
        {"frm_anulapreventa", 12, A, "SIN AUTORIZACION DE ACCESO", ""},
        {"caj_carcajas", 22, A, "SIN AUTORIZACION DE ACCESO", ""},
        {"frm_preventa.Estado", 22, I, "Usuario sin Autorización", "MENSAJES DEL SISTEMA"},
    };
    for (const auto& c : cases) {
        const RightGate& g = rightGate(c.guarded);
        EXPECT_EQ(g.right, c.right) << c.guarded;
        EXPECT_EQ(g.dialog, c.dialog) << c.guarded;
        EXPECT_EQ(g.refusal, c.refusal) << c.guarded;
        EXPECT_EQ(g.title, c.title) << c.guarded;
    }
    EXPECT_THROW(rightGate("frm_nadie"), std::logic_error);
}

TEST(RightGates, DecisionFromTheLoginResult) {
    const RightGate& byRight = rightGate("caj_carcajas");
    const RightGate& estado = rightGate("frm_preventa.Estado");
    EXPECT_EQ(decide(byRight, true, true), GateDecision::Open);
    EXPECT_EQ(decide(byRight, true, false), GateDecision::Refuse);
    // A refused login holds no right: the acceso forms say their refusal...
    EXPECT_EQ(decide(byRight, false, false), GateDecision::Refuse);
    // ...while the "Estado" close says nothing after the dialog's message.
    EXPECT_EQ(decide(estado, false, false), GateDecision::RefuseQuiet);
    EXPECT_EQ(decide(estado, true, false), GateDecision::Refuse);
    EXPECT_EQ(decide(estado, true, true), GateDecision::Open);
}

}  // namespace
}  // namespace korvex::shell
