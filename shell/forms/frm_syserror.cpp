/*
 * Shows the rows of the error log table in a grid and can empty the table. The form keeps a shared
 * opening in log_; reload() reads it into rows_, which the grid displays. clearLog() has to give
 * up that opening, take the table exclusively, empty it and open it shared again before reloading.
 * openSysErrorViewer() finds the log and builds the form.
 */
#include "shell/forms/frm_syserror.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/shell_site.h"
#include "shell/forms/table_rows.h"

namespace korvex::shell::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;

frm_syserror::frm_syserror(std::filesystem::path log, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(std::move(log)) {
    setWindowTitle(QStringLiteral("Veo SysError"));
    log_.emplace(table::Table::open(path_));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    grid_ = new korvex::forms::DataGrid(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    top->addWidget(grid_, 1);
    auto* clave = new QLabel(QStringLiteral("(clave)"), this);
    clave->setAlignment(Qt::AlignTop);
    top->addWidget(clave);
    layout->addLayout(top, 1);

    auto* buttons = new QHBoxLayout;
    borrar_ = new QPushButton(QStringLiteral("Borrar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch(1);
    buttons->addWidget(borrar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);

    connect(borrar_, &QPushButton::clicked, this,
            [this] { guarded("frm_syserror.Borrar", [this] { clearLog(); }); });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    resize(900, 500);
    reload();
}

void frm_syserror::reload() {
    // log_ can be empty when a clear failed between its openings; the table is then opened again
    // here.
    if (!log_)
        log_.emplace(table::Table::open(path_));
    rows_ = tableRows(*log_);
    // The grid is given the address of rows_, so the rows live in a member and not in a local.
    grid_->setDataset(&rows_);
}

void frm_syserror::clearLog() {
    // Our own shared opening would refuse the exclusive one.
    log_.reset();
    std::optional<table::Table> exclusive;
    try {
        exclusive.emplace(table::Table::open(path_, table::OpenMode::Exclusive));
    } catch (const table::TableError& e) {
        // The shared opening comes back first, so the form has a usable log_ whether the error is
        // rethrown or told. Only a table held elsewhere is told here; other codes go on to the
        // guard around the button.
        log_.emplace(table::Table::open(path_));
        if (e.code() != table::ErrorCode::HeldExclusively)
            throw;
        QString problem = logSkippedWrite("frm_syserror.Borrar",
                                          static_cast<long>(table::ErrorCode::HeldExclusively),
                                          "SYS_ERR.DBF open elsewhere: the log was not emptied");
        interaction().tell(
            problem.isEmpty() ? kLogHeldElsewhere : kLogHeldElsewhere + "\n\n" + problem,
            korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
        return;
    }
    exclusive->zap();
    // The exclusive opening must end before the shared one begins, or it would refuse it.
    exclusive.reset();
    log_.emplace(table::Table::open(path_));
    reload();
    interaction().tell(QStringLiteral("Borrado todos los datos"), QString());
}

QWidget* openSysErrorViewer(QWidget* mainWindow) {
    // Where the error hook writes, so the viewer shows the rows it wrote.
    std::optional<std::filesystem::path> log =
        findTable("SYS_ERR", startupSite().errorLogFolders(), os::paths());
    if (!log)
        throw table::TableError(table::ErrorCode::NotFound,
                                "SYS_ERR.DBF is in none of the folders of the error log (the "
                                "default folder, the search path, " +
                                    std::string(kLegacyDataFolder) + ")");
    // The form is returned without being shown; mainWindow, when not null, owns it as its Qt
    // parent.
    return new frm_syserror(*log, mainWindow);
}

}  // namespace korvex::shell::forms
