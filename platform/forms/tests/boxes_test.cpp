/*
 * Drives the date and text boxes with simulated keys and checks what they hold, show and signal
 * when the operator types, leaves or is held back. Tests about leaving use Window, whose second
 * box gives the focus somewhere to go; those about values alone use a bare box.
 */
#include "platform/forms/boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace korvex::forms {
namespace {

// A window with two boxes, active, the focus in the first.
template <class First>
struct Window {
    // Declared before the boxes because it is their parent: it has to exist when they are built,
    // and it deletes them.
    QWidget w;
    First* first = new First(&w);
    TextBox* second = new TextBox(&w);
    Window() {
        auto* l = new QVBoxLayout(&w);
        l->addWidget(first);
        l->addWidget(second);
        // Shown and activated before setFocus(), because hasFocus() is true only in the active
        // window.
        w.show();
        QApplication::setActiveWindow(&w);
        first->setFocus();
    }
};

void type(QLineEdit* box, const QString& text) {
    // Keys go in at the cursor, so without this the digits could land after what the box already
    // shows.
    box->setCursorPosition(0);
    QTest::keyClicks(box, text);
}

TEST(DateBox, AnEmptyDateRoundTrips) {
    DateBox box;
    EXPECT_TRUE(box.isEmptyDate());
    ASSERT_TRUE(box.setDate(report::Date{"20240229"}));
    EXPECT_EQ(box.displayText(), "29/02/2024");
    ASSERT_TRUE(box.setDate({}));
    EXPECT_TRUE(box.isEmptyDate());
    EXPECT_TRUE(box.commit());  // the empty box is a valid value
    EXPECT_EQ(box.date(), report::Date{});
}

TEST(DateBox, RefusesAnImpossibleDateAndKeepsTheOneBefore) {
    Window<DateBox> win;
    DateBox* box = win.first;
    ASSERT_TRUE(box->setDate(report::Date{"20240115"}));
    QSignalSpy refused(box, &DateBox::refused);
    int left = 0;
    QObject::connect(box, &DateBox::left, [&](LeaveKey) { ++left; });
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    // Eight digits make a complete date, so the refusal is for 31 February and not for a
    // half-typed value.
    type(box, "31022024");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(left, 0);  // the operator stays in the box
    EXPECT_EQ(box->date().yyyymmdd, "20240115");
    EXPECT_EQ(box->displayText(), "15/01/2024");
    // Setting from code follows the same rule: an impossible day and a seven-digit string both
    // leave the held date alone.
    EXPECT_FALSE(box->setDate(report::Date{"20240231"}));
    EXPECT_FALSE(box->setDate(report::Date{"2024023"}));
    EXPECT_EQ(box->date().yyyymmdd, "20240115");
}

TEST(DateBox, TakesATypedDateWhenLeftWithEnter) {
    Window<DateBox> win;
    std::vector<LeaveKey> left;
    QObject::connect(win.first, &DateBox::left, [&](LeaveKey k) { left.push_back(k); });
    type(win.first, "29022024");
    QTest::keyClick(win.first, Qt::Key_Return);
    EXPECT_EQ(win.first->date().yyyymmdd, "20240229");
    EXPECT_EQ(left, (std::vector<LeaveKey>{LeaveKey::Enter}));
    EXPECT_TRUE(win.second->hasFocus());
}

TEST(TextBox, ForcesCapitalsAndItsMaximumLength) {
    TextBox box;
    box.setMaxLength(4);
    box.setUpperCase(true);
    // The digit counts towards the limit of 4, so the text stops at "AB1C".
    QTest::keyClicks(&box, "ab1cdef");
    EXPECT_EQ(box.text(), "AB1C");
    // In a Qt mask > turns what follows to capitals and A requires a letter, so the 9 is dropped
    // without using up a place.
    box.setInputMask(">AAA");
    box.clear();
    QTest::keyClicks(&box, "x9yz");  // the mask takes letters only
    EXPECT_EQ(box.text(), "XYZ");
}

TEST(TextBox, TellsWhichKeyLeftItAndCanKeepTheOperator) {
    Window<TextBox> win;
    TextBox* box = win.first;
    std::vector<LeaveKey> keys;
    QObject::connect(box, &TextBox::left, [&](LeaveKey k) { keys.push_back(k); });
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(keys, (std::vector<LeaveKey>{LeaveKey::Tab}));
    EXPECT_TRUE(win.second->hasFocus());

    box->setFocus();
    bool allow = false;
    // The check captures allow by reference, so changing the flag later changes the answer of the
    // check already installed.
    box->setLeaveCheck([&](LeaveKey) { return allow; });
    // Key_Enter is the keypad's key and Key_Return the main one; both are told as LeaveKey::Enter.
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_TRUE(box->hasFocus());  // refused: no leave told
    EXPECT_EQ(keys.size(), 1u);
    allow = true;
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(keys.back(), LeaveKey::Enter);
    EXPECT_EQ(box->lastKey(), LeaveKey::Enter);

    box->setFocus();
    win.second->setFocus(Qt::MouseFocusReason);  // a click elsewhere
    EXPECT_EQ(keys.back(), LeaveKey::Other);
    // Tab, the allowed Enter and the click make three; the refused Enter added none.
    EXPECT_EQ(keys.size(), 3u);
}

}  // namespace
}  // namespace korvex::forms
