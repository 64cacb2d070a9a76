// The calendar's widgets offscreen over a fixed today: what a grabbed image
// shows, the re-tiling, MultiCalTest's hand-over and the pop-up's values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/forms/public_variables.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/clock.h"
#include "shell/forms/calendar_widgets.h"
#include "shell/forms/form_registry.h"
#include "shell/forms/update_forms.h"

namespace korvex::shell::forms {
namespace {

namespace cal = korvex::shell::calendar;

// With today fixed, the month shown and the cell numbers below are constant. February 2026 begins
// on a Sunday, the first column, so cell i holds day i + 1. Time doesn't advance and sleeping
// returns at once.
class FixedClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {2026, 2, 10, 12, 0, 0}; }  // Tuesday 10 February 2026
};

// The clock is set before the test body builds its widgets and taken back before the member it
// points to is destroyed. `useUi` is declared after `ui` because it refers to it and has to be
// destroyed first.
class CalendarFormsTest : public ::testing::Test {
  protected:
    void SetUp() override { os::setClock(&clock); }
    void TearDown() override { os::setClock(nullptr); }
    FixedClock clock;
    korvex::forms::ScriptedInteraction ui;
    korvex::forms::ScopedInteraction useUi{ui};
};

// The offsets count from the top left corner of the cell.
QColor at(const QImage& img, const cal::Rect& r, int dx, int dy) {
    return img.pixelColor(r.x + dx, r.y + dy);
}

// Searches the whole cell for one exact match, since the pixels that the digits cover depend on
// the font.
bool holdsColour(const QImage& img, const cal::Rect& r, QColor c) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

TEST_F(CalendarFormsTest, AGrabbedBlockShowsTheColoursOfItsCells) {
    SymCldCont block;
    block.setSelection(cal::Range{{2026, 2, 10}, {2026, 2, 12}});
    block.show();
    const QImage img = block.grab().toImage();
    const cal::MonthGrid g = block.grid();
    // Sunday 1 February in red, 1 March (a day of the next month) in grey.
    EXPECT_TRUE(holdsColour(img, g.cells[0].rect, QColor(255, 0, 0)));
    // Cell 28 follows the 28 days of February.
    EXPECT_TRUE(holdsColour(img, g.cells[28].rect, QColor(200, 200, 200)));
    // The selection behind 10 to 12 February, white outside it.
    EXPECT_EQ(at(img, g.cells[9].rect, 1, 1), QColor(247, 236, 200));
    // Cells 9 and 11 are the two ends of the range, 10 and 12 February, and cell 12 is the first
    // day after it. The pixel at (1, 1) lies near the corner, where the digits are not expected.
    EXPECT_EQ(at(img, g.cells[11].rect, 1, 1), QColor(247, 236, 200));
    EXPECT_EQ(at(img, g.cells[12].rect, 1, 1), QColor(Qt::white));
    // The separator line and the header.
    EXPECT_EQ(img.pixelColor(70, 27), QColor(128, 128, 128));
    EXPECT_EQ(img.pixelColor(30, 1), QColor(178, 180, 191));
}

TEST_F(CalendarFormsTest, AWiderContainerRetilesIntoTwoBlocks) {
    SymCldMulti multi;
    multi.resize(140, 112);
    multi.show();
    ASSERT_EQ(multi.calendars().size(), 1u);
    multi.resize(300, 112);
    // Runs the pending events, so that the re-tiling is done before the blocks are counted.
    QApplication::processEvents();
    ASSERT_EQ(multi.calendars().size(), 2u);
    EXPECT_EQ(multi.calendars()[0]->pos(), QPoint(5, 0));
    // The second block begins 150 to the right of the first; the drag test below relies on this
    // distance.
    EXPECT_EQ(multi.calendars()[1]->pos(), QPoint(155, 0));
    EXPECT_EQ(multi.calendars()[1]->shown(), (cal::MonthYear{2026, 3}));
    // Smaller than a single block, yet one block must remain.
    multi.resize(100, 50);
    QApplication::processEvents();
    EXPECT_EQ(multi.calendars().size(), 1u);
}

// A mouse event sent to `w` at `at` with `buttons` held, as a drag sends them.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // In Qt a move has no button that caused it; the buttons held during the move are passed
    // separately. For a release, `buttons` is the state afterwards, hence NoButton in the calls
    // below.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    // Delivered directly to `w`, even when the point lies outside it. This matches a real drag,
    // where the widget that got the press keeps receiving the moves.
    QApplication::sendEvent(w, &e);
}

TEST_F(CalendarFormsTest, OnlyTheFirstBlocksHeaderAnswersAndTheOthersFollowIt) {
    SymCldMulti multi;
    multi.resize(300, 112);
    multi.show();
    ASSERT_EQ(multi.calendars().size(), 2u);
    SymCldCont* first = multi.calendars()[0];
    SymCldCont* second = multi.calendars()[1];
    // The arrow at the right end of the header moves block 1 from February to March, and block 2
    // stays one month ahead.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(cal::kBlockWidth - 4, 7));  // next month
    EXPECT_EQ(first->shown(), (cal::MonthYear{2026, 3}));
    EXPECT_EQ(second->shown(), (cal::MonthYear{2026, 4}));
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(4, 7));  // its arrow does nothing
    EXPECT_EQ(first->shown(), (cal::MonthYear{2026, 3}));
    EXPECT_EQ(second->shown(), (cal::MonthYear{2026, 4}));
    // The same spot opens the month list on block 1 below, but must not on block 2.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(40, 7));
    EXPECT_FALSE(second->monthList()->isVisible());

    // The month list drops down on its title and folds up on a click beside it.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(40, 7));
    EXPECT_TRUE(first->monthList()->isVisible());
    // The rows count from 0, so March is row 2.
    EXPECT_EQ(first->monthList()->currentRow(), 2);  // March
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(40, 60));
    EXPECT_FALSE(first->monthList()->isVisible());
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(110, 7));
    EXPECT_TRUE(first->yearList()->isVisible());
    EXPECT_EQ(first->yearList()->currentItem()->text(), QStringLiteral("2026"));
    // Block 1 begins at x = 5, so x = 2 hits the container itself: a click there must fold the
    // list as well.
    QTest::mouseClick(&multi, Qt::LeftButton, {}, QPoint(2, 100));
    EXPECT_FALSE(first->yearList()->isVisible());
}

TEST_F(CalendarFormsTest, ADragOverTwoBlocksIsReportedOnceWhenItEnds) {
    SymCldMulti multi;
    multi.resize(300, 112);
    multi.show();
    // Block 1 shows April 2026 (it begins on a Wednesday), block 2 May.
    multi.calendars()[0]->step(2);
    // Two steps take block 1 from February to April, and block 2 has to follow to May.
    ASSERT_EQ(multi.calendars()[1]->shown(), (cal::MonthYear{2026, 5}));
    std::vector<cal::Range> reported;
    QObject::connect(&multi, &SymCldMulti::interactiveChange,
                     [&](cal::Range r) { reported.push_back(r); });
    SymCldCont* april = multi.calendars()[0];
    // Cells are 20 wide and 14 high, and the first row starts at y = 28. April's first day is in
    // column 3, so the 30th is cell 3 + 29 = 32, which is row 4, column 4. Its centre is (90, 91).
    const QPoint apr30(4 * 20 + 10, 28 + 4 * 14 + 7);  // cell 32 of block 1
    // 150 is the distance between the left edges of the two blocks. 2 May is in column 6 of the
    // first row, so its cell begins at 150 + 120 = 270 in block 1's frame; the point at x = 275 is
    // inside it.
    const QPoint may2(150 + 6 * 20 + 10 - 5,
                      28 + 0 * 14 + 7);  // cell 6 of block 2, in block 1's frame
    sendMouse(april, QEvent::MouseButtonPress, apr30, Qt::LeftButton);
    // The move goes to April's block although the point is over May's, so the block that was
    // pressed has to pass the drag on beyond its own edge.
    sendMouse(april, QEvent::MouseMove, may2, Qt::LeftButton);
    EXPECT_TRUE(reported.empty());  // not while the button is held
    sendMouse(april, QEvent::MouseButtonRelease, may2, Qt::NoButton);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (cal::Range{{2026, 4, 30}, {2026, 5, 2}}));
    // Highlighted once: 30 April in April's block, 1 and 2 May in May's.
    int highlighted = 0;
    for (SymCldCont* b : multi.calendars())
        for (const cal::Cell& c : b->grid().cells)
            highlighted += c.visible && c.background == cal::kSelection;
    // A day drawn as selected in both blocks, such as 30 April in May's leading cells, would raise
    // the sum above 3.
    EXPECT_EQ(highlighted, 3);
    // The same range again reports nothing.
    sendMouse(april, QEvent::MouseButtonPress, apr30, Qt::LeftButton);
    sendMouse(april, QEvent::MouseMove, may2, Qt::LeftButton);
    sendMouse(april, QEvent::MouseButtonRelease, may2, Qt::NoButton);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(CalendarFormsTest, MultiCalTestHandsOverTheFirstChosenDateAndCloses) {
    // Starts from "N", so that the "S" checked at the end can only come from the form.
    korvex::forms::publicVariables().setText("cie_cale", "N");
    MultiCalTest form;
    form.show();
    SymCldCont* block = form.calendar()->calendars().front();
    // The cell positions are taken once, before the clicks; they hold as long as the block stays
    // on February.
    const cal::MonthGrid g = block->grid();
    auto centre = [&](int cell) {
        const cal::Rect& r = g.cells[static_cast<std::size_t>(cell)].rect;
        return QPoint(r.x + r.width / 2, r.y + r.height / 2);
    };
    // A click on today reports nothing.
    QTest::mouseClick(block, Qt::LeftButton, {}, centre(9));
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_TRUE(form.isVisible());
    // A click on another day: the message, the hand-over, the form closes.
    QTest::mouseClick(block, Qt::LeftButton, {}, centre(16));  // 17 February
    auto shown = ui.shown(korvex::forms::Shown::Kind::Message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("17/02/2026 to fecha 17/02/2026"));
    // The public variable holds a date value, compared here in its year, month, day form, unlike
    // the message's day first.
    EXPECT_EQ(korvex::forms::publicVariables().date("fecha").yyyymmdd, "20260217");
    EXPECT_EQ(korvex::forms::publicVariables().text("cie_cale"), "S");
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CalendarFormsTest, KorvexRunOpensMultiCalTestCentredAtItsSize) {
    FormRegistry registry;
    registerUpdateForms(registry);
    // The pointer returned by run() is owned by the caller, so the unique_ptr destroys the form at
    // the end of the test.
    std::unique_ptr<QWidget> w(registry.run("multicaltest", {}));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(qobject_cast<MultiCalTest*>(w.get()), nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Calendario"));
    EXPECT_EQ(w->size(), QSize(cal::kBlockWidth, cal::kBlockHeight));
}

TEST_F(CalendarFormsTest, ThePopUpGivesItsThreeValues) {
    {
        SymCldBrowse popup(nullptr, QPoint(0, 0));
        popup.show();
        EXPECT_TRUE(popup.okButton()->isDefault());
        popup.okButton()->click();
        // The result is an optional inside an optional. The outer one is empty when the pop-up was
        // cancelled; the inner one is empty when the operator chose to have no date. OK without
        // picking a day gives today.
        ASSERT_TRUE(popup.datevalue().has_value());
        ASSERT_TRUE(popup.datevalue()->has_value());
        EXPECT_EQ(**popup.datevalue(), (cal::Date{2026, 2, 10}));
    }
    {
        SymCldBrowse popup(nullptr, QPoint(0, 0));
        popup.emptyButton()->click();
        ASSERT_TRUE(popup.datevalue().has_value());
        // An answer was given, and the answer is an empty date; callers must tell this from a
        // cancel.
        EXPECT_FALSE(popup.datevalue()->has_value());
    }
    {
        SymCldBrowse popup(nullptr, QPoint(0, 0));
        popup.cancelButton()->click();
        EXPECT_FALSE(popup.datevalue().has_value());
    }
    {
        SymCldBrowse popup(nullptr, QPoint(0, 0));
        popup.show();
        // Escape counts as a cancel and also closes the pop-up.
        QTest::keyClick(&popup, Qt::Key_Escape);
        EXPECT_FALSE(popup.datevalue().has_value());
        EXPECT_FALSE(popup.isVisible());
    }
    // At the pointer -70, -7, moved back inside the main window.
    EXPECT_EQ(SymCldBrowse::placement(QPoint(200, 100), QRect(0, 0, 800, 600)), QPoint(130, 93));
    // The offset alone would give (720, 583). The result (660, 465) leaves 140 by 135 up to the
    // corner of the window, so the pop-up ends at its right and bottom edges.
    EXPECT_EQ(SymCldBrowse::placement(QPoint(790, 590), QRect(0, 0, 800, 600)), QPoint(660, 465));
}

}  // namespace
}  // namespace korvex::shell::forms
