#pragma once
// The main window of `korvex` (window name "korvex") and its menu bar, built
// from the menu model: a bar opens its form through the registry, and is
// disabled while its form is not registered.
#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "shell/core/menu_model.h"

class QAction;
class QLabel;
class QMenu;

namespace korvex::shell::forms {

class FormRegistry;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(const QString& caption, const std::vector<MenuPad>& menu,
               const FormRegistry& registry, QWidget* parent = nullptr);

    // The action of a bar by its numbers: {3, 10} is bar 10 of pad 3,
    // {3, 1, 2} bar 2 of the submenu at bar 1; {10} is the action of a pad
    // without a menu. Null for none.
    QAction* barAction(const std::vector<int>& numbers) const;
    // The pull-down menu of pad `pad` (1 to 12); null for a pad without one.
    QMenu* padMenu(int pad) const;

  private:
    void addBars(QMenu* menu, const std::vector<MenuBar>& bars, const std::string& prefix);
    // A pad or submenu all of whose bars are off is off too.
    static void disableWhenAllOff(QMenu* menu);
    void openForm(const std::string& form);
    void tick();

    const FormRegistry& registry_;
    std::map<std::string, QAction*> actions_;
    std::map<int, QMenu*> menus_;
    QLabel* clock_;
};

// The caption with the hot key marked: "Cta.Cte" and 'T' give "C&ta.Cte".
QString withMnemonic(const std::string& prompt, char key);

}  // namespace korvex::shell::forms
