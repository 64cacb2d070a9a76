#pragma once
// The forms the main menu can open, by name. A form joins the menu by one
// line in its subsystem's registration:
//     registry.add("frm_preventa", [](QWidget*) { return new frm_preventa; });
// and its bar is enabled from then on; a bar whose form is not registered is
// shown disabled.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace korvex::shell::forms {

// Makes a new window of the form. The main window is given for forms that
// place themselves over it (null under `korvex --run`); the registry makes it
// the window's parent when the form has none, so that every form goes when
// the program ends.
using FormFactory = std::function<QWidget*(QWidget* mainWindow)>;

// Runs a named program with the arguments of its command line (`agr_mut`
// with its folder). It returns the window it leaves open, which the program
// ends with, or null when it is done already. Errors reach the caller.
using ProgramFactory = std::function<QWidget*(const QStringList& arguments)>;

class FormRegistry {
  public:
    // Names compare without regard to case, as the menu's paths name them.
    void add(std::string name, FormFactory factory);
    bool has(std::string_view name) const;
    // Opens a new window of the form, not modal, named after the form (its
    // object name) and deleted when it closes; a second call opens a second
    // window. Null when the form is not registered. Errors of the factory
    // reach the caller, which runs inside the error boundary.
    QWidget* open(std::string_view name, QWidget* mainWindow) const;

    // Programs the system runs by name, outside the menu (`sto2000`,
    // `zipxinterface FILE FOLDER`); `korvex --run NAME` reaches them and
    // every registered form.
    void addProgram(std::string name, ProgramFactory factory);
    bool hasProgram(std::string_view name) const;
    // Runs the program `name`, or opens the form `name` without a main
    // window (a form takes no arguments: InvalidArgument when some are
    // given). The window left open (deleted when it closes), or null when
    // nothing stays open. std::out_of_range when neither is registered.
    QWidget* run(std::string_view name, const QStringList& arguments) const;

  private:
    struct Less {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::map<std::string, FormFactory, Less> factories_;
    std::map<std::string, ProgramFactory, Less> programs_;
};

// The program's registry.
FormRegistry& formRegistry();

// True while a window of the form `name` is open.
bool isFormOpen(std::string_view name);

}  // namespace korvex::shell::forms
