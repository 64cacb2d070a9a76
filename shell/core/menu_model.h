#pragma once
// The main menu as data: twelve pads, each with its pull-down menu (or, for
// "A Cerca de", a form of its own), every bar with its caption, status text
// and what it does. The main window builds its menu bar from this and
// nothing else; a bar whose form is not built, or with no action, is shown
// disabled, and so is a pad or submenu all of whose bars are.
#include <string>
#include <string_view>
#include <vector>

namespace korvex::shell {

enum class BarAction {
    OpenForm,   // opens `formPath`, without parameters, not modal
    Submenu,    // opens `submenu`
    EndLoop,    // ends the event loop, and with it the program
    Nothing,    // no action: shown disabled
    Separator,  // a dividing line, not selectable
};

struct MenuBar {
    int number = 0;
    std::string prompt;  // UTF-8
    BarAction action = BarAction::Nothing;
    std::string formPath;    // as the menu names it ("\korvex\forms\frm_preventa")
    std::string statusText;  // shown while the bar is highlighted; may be empty
    std::string submenuName;
    std::vector<MenuBar> submenu;
    // Unavailable while a window of its form is open.
    bool unavailableWhileOpen = false;

    // The form's name: the last component of `formPath` ("frm_preventa").
    std::string form() const;
};

struct MenuPad {
    int number = 0;
    std::string prompt;
    // Alt plus this letter, which the prompt holds. Where the legacy menu
    // gave two pads one key, the second pad has another letter of its
    // prompt, so every key opens one pad.
    char hotKey = 0;
    std::string menuName;  // empty for a pad with an action of its own
    std::vector<MenuBar> bars;
    std::string formPath;  // the pad's own form ("A Cerca de")
    std::string form() const;
};

const std::vector<MenuPad>& mainMenu();

// The last component of a form path, lower case kept as given.
std::string formName(std::string_view path);

// Every form named anywhere in the menu, each once, in menu order.
std::vector<std::string> formsOfMenu(const std::vector<MenuPad>& menu);

}  // namespace korvex::shell
