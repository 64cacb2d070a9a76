/*
 * Covers the set of named, typed variables that forms and reports share. A variable must be
 * declared before use and keeps its kind, names ignore case, and a breach raises VariableError.
 * Login state and seller rights are replaced together on each login, and a report receives a set
 * of just the variables it names.
 */
#include "platform/forms/public_variables.h"

#include <gtest/gtest.h>

namespace korvex::forms {
namespace {

using report::Value;

TEST(PublicVariables, StartWithoutLoginAndKeepTheirKind) {
    PublicVariables v;
    EXPECT_FALSE(v.loginGranted());
    EXPECT_EQ(v.text("voy"), "*");
    EXPECT_TRUE(v.fed().empty());
    EXPECT_THROW(v.setText("fed", "01/01/2024"), VariableError);  // a date stays a date
    EXPECT_THROW(v.get("codp"), VariableError);                   // not declared
    v.declare("codp", Value::text(""));
    v.setText("CODP", "0001");  // names without regard to case
    EXPECT_EQ(v.text("codp"), "0001");
}

TEST(PublicVariables, ARefusedLoginLeavesNoRightOfTheSellerBefore) {
    PublicVariables v;
    v.setLogin(true, "07", {3, 22});
    EXPECT_TRUE(v.loginGranted());
    EXPECT_EQ(v.wvende(), "07");
    EXPECT_TRUE(v.right(3));
    EXPECT_TRUE(v.right(22));
    EXPECT_FALSE(v.right(1));
    // Right 3 is passed along with the refusal and still must not be granted.
    v.setLogin(false, "08", {3});
    EXPECT_FALSE(v.loginGranted());
    EXPECT_FALSE(v.right(3));
    EXPECT_FALSE(v.right(22));
    // A number outside the known rights is an error, not a plain \"no\".
    EXPECT_THROW(v.right(26), VariableError);
}

TEST(PublicVariables, HandAReportExactlyTheVariablesNamed) {
    PublicVariables v;
    v.setTitleLines("A", "B", "C");
    v.declare("cld", Value::text("0001"));
    auto r = v.forReport({"rn1", "cld"});
    EXPECT_EQ(r.size(), 2u);
    // Declared and requested in lower case, found in upper case: the set handed over ignores case
    // as well.
    EXPECT_EQ(r.at("RN1").asText(), "A");
    // An undeclared name fails the whole request instead of being left out.
    EXPECT_THROW(v.forReport({"clh"}), VariableError);
}

}  // namespace
}  // namespace korvex::forms
