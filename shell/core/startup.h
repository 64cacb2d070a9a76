#pragma once
// The start-up of `korvex` as functions: the single-instance check, the
// data folder from the map's first row, the title lines from the code table.
// The program's main runs them in order and hands the result to the forms.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/instance_lock.h"
#include "platform/os/paths.h"

namespace korvex::shell {

// Both programs take the lock of this name, so they never run side by side
// for one user.
inline constexpr std::string_view kInstanceName = "korvex";
inline constexpr std::string_view kInstanceTitle = "Ha iniciado el programa mas de una vez";
inline constexpr std::string_view kInstanceText =
    "Ya hay una instancia de KORVEX.EXE en ejecución.\n"
    "Solo puede tener una copia a la vez por lo que \n"
    "ésta se va a cancelar automáticamente";

struct InstanceCheck {
    std::unique_ptr<os::InstanceLock> lock;  // held for as long as the program runs
    bool alreadyRunning = false;
    // Set when the lock could not be made at all (a broken runtime folder):
    // the program goes on without it.
    std::string lockProblem;
};
InstanceCheck checkSingleInstance(std::string_view name = kInstanceName);

// What the start-up leaves for the whole run. Texts are UTF-8.
struct Site {
    std::string unidad;  // drive column of the map's first row, as stored
    std::string ppath;   // path column of that row, as stored
    std::string camino;  // ppath without blanks at either end
    std::string rn1, rn2, rn3;
    // Tables that could not be read at start-up, one line each, to be told
    // to the operator (the error log is not in place yet).
    std::vector<std::string> problems;

    // Where a table named without a folder is looked for first: `camino`,
    // or the start folder when the map names none.
    std::string defaultFolder() const;
    // The main window's caption.
    std::string caption() const { return " Z.E.P. " + rn1; }
    // The folders of a table opened by name with the start-up's search path:
    // the default folder, then the search path.
    std::vector<std::string> tableFolders() const;
    // Where the error log SYS_ERR is looked for, by the error hook and the
    // log viewer alike, so both reach the same file: the default folder,
    // the start-up's search path, then the legacy data folder. The legacy
    // environment of the imports and the viewer put that folder on the
    // search path, and with no process-wide search path here it is always
    // last: a site whose log lives there has its errors recorded there.
    std::vector<std::string> errorLogFolders() const;
};

// Reads the data-folder map's first row and the three title lines. A map or
// code table that is missing or unreadable leaves its values empty and adds
// a line to `problems`.
Site loadSite(const os::PathMapper& mapper);

}  // namespace korvex::shell
