/*
 * Checks the small shared parts of the forms: the gradient and the text colours over it, the
 * button bar with its actions and errors, the date controls, the about box and the tray icon. Real
 * widgets are shown, clicked and, for the gradient, grabbed as an image. An error handler or
 * interaction would outlast the test that installs it, so each such test puts the earlier one
 * back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/forms/date_controls.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/frm_acercade.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/forms/tray_icon.h"

namespace korvex::forms {
namespace {

// Samples the middle column, which the label at the left of the form does not reach, and the top
// left corner. An ASSERT leaves only this helper: after a null image the calling test still goes
// on.
void expectGradient(QWidget& form) {
    QImage img = form.grab().toImage();
    ASSERT_FALSE(img.isNull());
    const int x = img.width() / 2;
    EXPECT_EQ(img.pixelColor(x, 0), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 255));
    QColor bottom = img.pixelColor(x, img.height() - 1);
    // The last row lies just short of the gradient's end, so near white is enough.
    EXPECT_GE(bottom.red(), 245);
    EXPECT_GE(bottom.green(), 245);
    EXPECT_EQ(bottom.blue(), 255);
    // Continuous: the middle is half way.
    QColor mid = img.pixelColor(x, img.height() / 2);
    // Red climbs from 0 to about 255, so half way is 127; the margin of 4 takes up rounding and a
    // row slightly off the centre.
    EXPECT_NEAR(mid.red(), 127, 4);
}

TEST(Degrades, BlueAtTheTopNearWhiteAtTheBottomAlsoAfterAResize) {
    QWidget form;
    form.resize(300, 400);
    auto* label = new QLabel(QStringLiteral("Desde"), &form);
    label->move(10, 10);
    GradientBackground* bg = degrades(&form);
    EXPECT_EQ(degrades(&form), bg);  // once per form
    form.show();
    expectGradient(form);
    // Qt paints children in list order. The label was created first, so the background has to be
    // moved below it.
    EXPECT_EQ(form.children().indexOf(bg), 0);  // behind every control
    // degrades() is not called again: the background has to follow the form's size by itself.
    form.resize(500, 900);
    EXPECT_EQ(bg->geometry(), form.rect());
    expectGradient(form);
}

// Labels over the dark top read light, those over the pale bottom dark,
// each at 4.5:1 at least against the gradient where it sits, also after the
// form grows.
TEST(Degrades, TextsOverTheGradientStandOutFromIt) {
    QWidget form;
    form.resize(300, 400);
    auto* top = new QLabel(QStringLiteral("Fecha de Caja"), &form);
    top->setGeometry(10, 10, 100, 20);
    auto* middle = new QCheckBox(QStringLiteral("DIARIO"), &form);
    middle->setGeometry(10, 150, 100, 20);
    auto* bottom = new QLabel(QStringLiteral("Hasta Z"), &form);
    bottom->setGeometry(10, 360, 100, 20);
    degrades(&form);
    form.show();
    // The first round sees the form 400 high, the second 900, while the controls stay put. The
    // check box, centred at y = 160, moves from 160/400 of the gradient, where black reads better,
    // to 160/900, where only white reaches 4.5. The bottom label goes from 370/400 to 370/900,
    // where black still gives about 5 and white about 4.2.
    for (int round = 0; round < 2; ++round) {
        // The casts give the braced list a single element type, which QLabel* beside QCheckBox*
        // would not.
        for (QWidget* w : {static_cast<QWidget*>(top), static_cast<QWidget*>(middle),
                           static_cast<QWidget*>(bottom)}) {
            const QColor behind =
                GradientBackground::colourAt(w->y() + w->height() / 2, form.height());
            EXPECT_GE(
                GradientBackground::contrast(w->palette().color(QPalette::WindowText), behind), 4.5)
                << round << " " << w->y();
        }
        EXPECT_EQ(top->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(bottom->palette().color(QPalette::WindowText), QColor(Qt::black));
        form.resize(300, 900);
    }
    // Fixed points of the contrast formula: pure blue has luminance 0.0722, so black on it gives
    // (0.0722 + 0.05) / 0.05 = 2.44, too little for text at the top. White on black gives 1.05 /
    // 0.05 = 21, the highest ratio there is.
    EXPECT_NEAR(GradientBackground::contrast(Qt::black, QColor(0, 0, 255)), 2.44, 0.01);
    EXPECT_NEAR(GradientBackground::contrast(Qt::white, Qt::black), 21.0, 0.01);
}

TEST(KorvexBar, Command1ClosesTheFormByDefault) {
    QWidget form;
    auto* bar = new KorvexBar(&form);
    form.show();
    ASSERT_TRUE(bar->Command1()->isEnabled());
    ASSERT_TRUE(bar->Command2()->isEnabled());
    QTest::mouseClick(bar->Command1(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST(KorvexBar, AFormsOwnActionsRunInsteadOfThePlainClose) {
    QWidget form;
    auto* bar = new KorvexBar(&form);
    int closes = 0, runs = 0;
    bar->setCommand1Action([&] { ++closes; });
    bar->setCommand2Action([&] { ++runs; });
    form.show();
    QTest::mouseClick(bar->Command1(), Qt::LeftButton);
    QTest::mouseClick(bar->Command2(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(form.isVisible());
    // A disabled button swallows the click, so runs keeps the 1 from before.
    bar->Command2()->setEnabled(false);
    QTest::mouseClick(bar->Command2(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST(KorvexBar, AnErrorInAnActionEndsThatActionOnly) {
    QWidget form;
    // The form's object name becomes the first half of the place reported, the button's name the
    // second.
    form.setObjectName(QStringLiteral("frm_cli073"));
    auto* bar = new KorvexBar(&form);
    bar->setCommand2Action([] { throw std::runtime_error("tabla CLIENTE bloqueada"); });
    std::string where, what;
    ErrorHandler before = setErrorHandler([&](const std::string& w, const std::exception& e) {
        where = w;
        what = e.what();
    });
    form.show();
    QTest::mouseClick(bar->Command2(), Qt::LeftButton);
    // Put back before the checks: the handler holds references to where and what, which end with
    // this test.
    setErrorHandler(before);
    EXPECT_EQ(where, "frm_cli073.Command2");
    EXPECT_EQ(what, "tabla CLIENTE bloqueada");
    EXPECT_TRUE(form.isVisible());
}

TEST(KorvexBar, WithoutAHandlerTheErrorIsShownToTheOperator) {
    ScriptedInteraction ui;
    // Declared after ui, so it is destroyed first and the interaction never points at a dead
    // object. The script is empty, so the error has to come as a message that needs no answer.
    ScopedInteraction installed(ui);
    QWidget form;
    auto* bar = new KorvexBar(&form);
    bar->setCommand2Action([] { throw std::runtime_error("falla"); });
    QTest::mouseClick(bar->Command2(), Qt::LeftButton);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, kMensajeDelSistema);
    EXPECT_TRUE(ui.shown()[0].text.contains(QStringLiteral("falla")));
}

TEST(DateControls, BoxesStartEmptyAndHandDatesAsTyped) {
    fed_feh range;
    EXPECT_TRUE(range.Text1()->isEmptyDate());
    EXPECT_TRUE(range.Text2()->isEmptyDate());
    // The date differs from day to day, so the test asks only that the box is no longer empty.
    range.Text2()->setToday();
    EXPECT_FALSE(range.Text2()->isEmptyDate());
    range.Text1()->setReadOnly(true);
    EXPECT_TRUE(range.Text1()->isReadOnly());
    fechasolo single;
    EXPECT_TRUE(single.Text1()->isEmptyDate());
}

TEST(FrmAcercade, ShowsMakerOwnerAndVersionUnderTheDefaultTitle) {
    // On the heap because the box deletes itself once closed; guard turns null when that has
    // happened.
    auto* about = new frm_acercade(
        {QStringLiteral("Sistemas Norte"), QStringLiteral("Farmacia Sol"), "/no/logo.bmp"});
    QPointer<frm_acercade> guard(about);
    about->showCentered(nullptr);
    EXPECT_EQ(about->windowTitle(), "Form1");
    QStringList lines;
    for (int i = 1; i <= 4; ++i) {
        lines << about->findChild<QLabel*>(QStringLiteral("line%1").arg(i))->text();
    }
    EXPECT_EQ(lines, (QStringList{"Sistemas Norte", "de", "Farmacia Sol",
                                  "Version Beta  2011-2012 TODO IMPRESORAS"}));
    EXPECT_TRUE(about->findChild<QLabel*>(QStringLiteral("logo"))
                    ->pixmap()
                    .isNull());  // missing logo: none
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Cerrar")), Qt::LeftButton);
    // A deferred delete is only a posted event; delivering it by hand spares the test an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// A site that set no maker or owner: the program's name and the site's title
// line stand in, and "de" never stands alone.
TEST(FrmAcercade, LeavesOutWhatIsNotSetAndNeverALoneDe) {
    struct Case {
        AboutSettings settings;
        QStringList lines;
    };
    const QString v = QStringLiteral("Version Beta  2011-2012 TODO IMPRESORAS");
    // Only the first case has both names, so only it shows "de" between them. The version line is
    // in all four, even when nothing is set.
    const Case cases[] = {
        {{QStringLiteral("KORVEX"), QStringLiteral("FARMACIA DEL PUEBLO"), {}},
         {"KORVEX", "de", "FARMACIA DEL PUEBLO", v}},
        {{QStringLiteral("KORVEX"), {}, {}}, {"KORVEX", v}},
        {{{}, QStringLiteral("FARMACIA DEL PUEBLO"), {}}, {"FARMACIA DEL PUEBLO", v}},
        {{{}, {}, {}}, {v}},
    };
    for (const Case& c : cases) {
        frm_acercade about(c.settings);
        QStringList lines;
        // Picks labels by object name, so that the logo is left out, and compares them in the
        // order they are found.
        for (QLabel* l : about.findChildren<QLabel*>()) {
            if (l->objectName().startsWith(QStringLiteral("line")))
                lines << l->text();
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TrayIcon, WithoutATrayTheWindowIsMinimisedNotLost) {
    if (TrayIcon::trayAvailable()) {
        GTEST_SKIP() << "this desktop has a tray";
    }
    QWidget w;
    w.show();
    TrayIcon tray(&w, QIcon(), QStringLiteral("quillon"));
    tray.hideWindow();
    // hidden() tells the tray object's own state. Qt still counts a minimised window as visible,
    // so both this and isVisible() are true.
    EXPECT_TRUE(tray.hidden());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    tray.restoreWindow();
    EXPECT_FALSE(w.isMinimized());
}

}  // namespace
}  // namespace korvex::forms
