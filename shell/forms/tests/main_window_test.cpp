// The main window's menu built from the model: bars of forms not built are
// disabled, a registered form opens from its bar, "Visualizo Prod.
// Recibidos" is unavailable while its form is open, and "Salir del Sistema"
// ends the event loop with forms open. Writes a screenshot of the window
// with a menu open to the build folder.
#include "shell/forms/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "shell/forms/form_registry.h"
#include "shell/forms/tests/forms_fixture.h"

namespace korvex::shell::forms {
namespace {

// A form that will not close when asked: ending the program must not
// depend on the forms agreeing.
class StubbornForm : public QWidget {
  protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

class MainWindowTest : public ::testing::Test {
  protected:
    testing::FormsFixture fx;
    FormRegistry registry;
};

TEST_F(MainWindowTest, PadsCarryTheirPromptsAndHotKeys) {
    MainWindow w(QStringLiteral(" Z.E.P. Farmacia"), mainMenu(), registry);
    EXPECT_EQ(w.objectName(), QStringLiteral("korvex"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Z.E.P. Farmacia"));
    QStringList pads;
    for (QAction* a : w.menuBar()->actions())
        pads << a->text();
    EXPECT_EQ(pads, (QStringList{"&Ventas", "&Cajas", "&Stock", "C&ta.Cte", "&Proveedores",
                                 "&Gestion Comercial", "&Mantenimiento", "Pe&didos",
                                 "&Actualizaciones", "A C&erca de", "Modulo &Fiscal", "Sa&lir"}));
    EXPECT_EQ(withMnemonic("A&B", 'b'), QStringLiteral("A&&&B"));
}

TEST_F(MainWindowTest, BarsOfFormsNotBuiltAreDisabledAndRegisteredOnesOpen) {
    int made = 0;
    registry.add("frm_syserror", [&](QWidget*) {
        ++made;
        return new QWidget;
    });
    registry.add("frm_sto03p", [](QWidget*) { return new QWidget; });
    MainWindow w(QString(), mainMenu(), registry);
    EXPECT_FALSE(w.barAction({1, 1})->isEnabled());     // EPSON Pre-Ventas
    EXPECT_FALSE(w.barAction({3, 1, 2})->isEnabled());  // Listado de Stock
    EXPECT_FALSE(w.barAction({9, 2})->isEnabled());     // Procesar Archivo
    EXPECT_FALSE(w.barAction({10})->isEnabled());       // the about box is not registered here
    EXPECT_TRUE(w.barAction({3, 1})->isEnabled());      // a submenu with a bar on opens
    EXPECT_TRUE(w.barAction({12, 1})->isEnabled());

    QAction* viewer = w.barAction({7, 9});
    ASSERT_TRUE(viewer->isEnabled());
    viewer->trigger();
    viewer->trigger();  // a second window of the same form
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(isFormOpen("frm_syserror"));
    EXPECT_TRUE(isFormOpen("FRM_SYSERROR"));
    EXPECT_EQ(w.findChildren<QWidget*>(QStringLiteral("frm_syserror")).size(), 2);
}

// "Copiar Desde.." and "Epson Hasar" have no action: they are shown off, and
// so is every pad or submenu all of whose bars are off (separators aside).
TEST_F(MainWindowTest, BarsWithNoActionAndMenusWithNoBarOnAreDisabled) {
    registry.add("frm_asignobases", [](QWidget*) { return new QWidget; });
    MainWindow w(QString(), mainMenu(), registry);
    for (std::vector<int> bar : {std::vector<int>{9, 1}, std::vector<int>{11, 3}}) {
        QAction* a = w.barAction(bar);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->isEnabled());
        const auto before = QApplication::topLevelWidgets().size();
        a->trigger();
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    }
    EXPECT_TRUE(fx.ui.shown().empty());

    EXPECT_FALSE(w.barAction({3, 1})->isEnabled());          // Listados: no listing registered
    EXPECT_FALSE(w.padMenu(11)->menuAction()->isEnabled());  // Epson Fiscal not registered
    EXPECT_FALSE(w.padMenu(8)->menuAction()->isEnabled());   // Pedidos
    EXPECT_TRUE(w.padMenu(9)->menuAction()->isEnabled());    // Asignar Origen Bases
    EXPECT_TRUE(w.padMenu(12)->menuAction()->isEnabled());   // Salir del Sistema
}

TEST_F(MainWindowTest, StatusTextsShowWhileTheBarIsHighlighted) {
    MainWindow w(QString(), mainMenu(), registry);
    EXPECT_EQ(w.barAction({4, 5})->statusTip(),
              QStringLiteral("Detalle de Compras de Un Cliente Cta.Cte Determinado"));
    EXPECT_EQ(w.barAction({4, 7, 2})->statusTip(),
              QStringLiteral("Resumen Detallando Comprobantes del Periodo Seleccionado"));
    EXPECT_TRUE(w.barAction({4, 6})->statusTip().isEmpty());
}

TEST_F(MainWindowTest, ReceivedProductsBarIsUnavailableWhileItsFormIsOpen) {
    registry.add("frm_trprmalote", [](QWidget*) { return new QWidget; });
    MainWindow w(QString(), mainMenu(), registry);
    QMenu* stock = w.padMenu(3);
    QAction* bar = w.barAction({3, 10});
    emit stock->aboutToShow();
    EXPECT_TRUE(bar->isEnabled());
    bar->trigger();
    emit stock->aboutToShow();
    EXPECT_FALSE(bar->isEnabled());
    QWidget* form = w.findChild<QWidget*>(QStringLiteral("frm_trprmalote"));
    ASSERT_TRUE(form);
    form->close();
    emit stock->aboutToShow();
    EXPECT_TRUE(bar->isEnabled());
}

TEST_F(MainWindowTest, ErrorOfAFormsOpeningStaysInsideTheBoundary) {
    registry.add("frm_syserror",
                 [](QWidget*) -> QWidget* { throw std::runtime_error("no se pudo abrir"); });
    MainWindow w(QString(), mainMenu(), registry);
    w.barAction({7, 9})->trigger();
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("no se pudo abrir")));
}

TEST_F(MainWindowTest, SalirDelSistemaEndsTheLoopWithFormsOpen) {
    registry.add("frm_syserror", [](QWidget*) { return new StubbornForm; });
    registry.add("frm_asignobases", [](QWidget*) { return new QWidget; });
    MainWindow w(QString(), mainMenu(), registry);
    w.show();
    w.barAction({7, 9})->trigger();
    w.barAction({9, 3})->trigger();
    QTimer::singleShot(0, &w, [&] { w.barAction({12, 1})->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(isFormOpen("frm_syserror"));  // it never agreed to close
}

TEST_F(MainWindowTest, ScreenshotWithTheStockMenuOpen) {
    registry.add("frm_syserror", [](QWidget*) { return new QWidget; });
    for (const char* listing : {"frm_sto03p", "frm_sto03s", "sto_sto07"})
        registry.add(listing, [](QWidget*) { return new QWidget; });
    MainWindow w(QStringLiteral(" Z.E.P. Farmacia Central"), mainMenu(), registry);
    w.resize(1024, 700);
    w.move(0, 0);
    w.show();
    QApplication::processEvents();
    QMenu* stock = w.padMenu(3);
    w.menuBar()->setActiveAction(stock->menuAction());
    QApplication::processEvents();
    ASSERT_TRUE(stock->isVisible());
    QMenu* listados = w.barAction({3, 1})->menu();
    stock->setActiveAction(w.barAction({3, 1}));
    listados->popup(stock->mapToGlobal(stock->actionGeometry(w.barAction({3, 1})).topRight()));
    QApplication::processEvents();

    // The window with each open menu painted where it stands on screen.
    QImage shot = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter p(&shot);
    for (QMenu* m : {stock, listados}) {
        if (m->isVisible())
            p.drawPixmap(w.mapFromGlobal(m->mapToGlobal(QPoint(0, 0))), m->grab());
    }
    p.end();
    const QString file = QStringLiteral(KORVEX_TEST_BINARY_DIR "/korvex_main_menu.png");
    ASSERT_TRUE(shot.save(file));
    EXPECT_FALSE(QImage(file).isNull());
    stock->hide();
}

}  // namespace
}  // namespace korvex::shell::forms
