/*
 * Builds a window with one hidden tick per checked table and, when Command2 is pressed, tries
 * those tables in turn along the folders gathered by the constructor. A table that passes gets its
 * tick shown; one that fails gets an error window and a log entry, and the run goes on. Rebuilt
 * indexes and trouble with the log are collected during the loop and told after it. The position
 * in checkedTables() ties the parts together: tick i belongs to table i, so the constructor and
 * runCheck must walk the same list in the same order.
 */
#include "shell/forms/frm_tablas.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/degrades.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/public_variables.h"
#include "platform/os/paths.h"
#include "purchasing/core/tables.h"
#include "shell/core/data_folder_map.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/frm_base01.h"
#include "shell/forms/shell_site.h"
#include "stock/core/tables.h"

namespace korvex::shell::forms {

using korvex::forms::interaction;

namespace {

// The length is passed on because a string_view need not end in a null character.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The function it returns searches the five lists in the order written and gives the first
// definition whose name matches exactly, case included. It captures nothing, so it can be kept
// after this call has returned.
TableDefLookup ownerTableDefs() {
    return [](std::string_view name) -> const table::TableDef* {
        for (const auto* owner :
             {&shell::tables::all(), &invoicing::tables::all(), &stock::tables::all(),
              &purchasing::tables::all(), &accounts::tables::all()})
            for (const table::TableDef* def : *owner)
                if (def->name == name)
                    return def;
        // A table that no subsystem defines gives null, so the caller has to allow for it.
        return nullptr;
    };
}

// Qt::Window makes the form a window of its own even when it has a parent.
frm_tablas::frm_tablas(TableDefLookup defs, QWidget* parent)
    : QWidget(parent, Qt::Window), defs_(std::move(defs)) {
    setWindowTitle(QStringLiteral("Control de Tablas "));
    korvex::forms::degrades(this);

    // The search path is item 2 of the map, read afresh; without such a row
    // the tables are looked for in the default folder only.
    folders_.push_back(startupSite().defaultFolder());
    std::string item2 = folderOfItem(readDataFolderMap(dataFolderMapFile(os::paths())), 2);
    if (!item2.empty())
        folders_.push_back(item2);
    korvex::forms::publicVariables().declare("base", report::Value::text(" "));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QPixmap tickPicture = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
    const auto& tables = checkedTables();
    const int perColumn = 24;
    for (int i = 0; i < static_cast<int>(tables.size()); ++i) {
        auto* tick = new QLabel(this);
        // Names count from 1 and ticks_ from 0, so Image1 is ticks_[0].
        tick->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        tick->setPixmap(tickPicture);
        // Its place is kept while it is hidden, so the names do not move
        // as the ticks appear.
        tick->setFixedSize(tickPicture.size() / tickPicture.devicePixelRatio());
        // sizePolicy() returns a copy, so the changed policy has to be set back on the label.
        QSizePolicy keep = tick->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        tick->setSizePolicy(keep);
        // Hidden explicitly, since Qt would otherwise show the label together with the form.
        tick->setVisible(false);
        ticks_.push_back(tick);
        // Each block of 24 tables takes a tick column and a name column: table 30 goes to row 6,
        // with its tick in column 2 and its name in column 3.
        const int column = (i / perColumn) * 2;
        grid->addWidget(tick, i % perColumn, column);
        grid->addWidget(new QLabel(q(tables[static_cast<std::size_t>(i)].shown), this),
                        i % perColumn, column + 1);
    }
    // The spare width goes to the names, not between a tick and its name.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, c % 2 == 1 ? 1 : 0);
    layout->addLayout(grid);
    bar_ = new korvex::forms::KorvexBar(this);
    layout->addWidget(bar_);
    bar_->setCommand2Action([this] { runCheck(); });
}

void frm_tablas::runCheck() {
    bar_->Command2()->setEnabled(false);  // once per opening
    korvex::forms::PublicVariables& vars = korvex::forms::publicVariables();
    // The error windows get this form's parent, not the form itself, so they do not depend on the
    // form staying alive.
    QWidget* errorParent = parentWidget();
    QString logProblem;
    QStringList rebuilt;
    const auto& tables = checkedTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string file(tables[i].file);
        vars.setText("base", file);
        TableCheckResult checked = checkTable(file, folders_, os::paths(), defs_);
        // Looked at before the problem, so that rebuilt indexes are listed even for a table that
        // then fails.
        if (!checked.rebuilt.empty()) {
            QStringList names;
            for (const std::string& n : checked.rebuilt)
                names << q(n);
            rebuilt << q(file) + " (" + names.join(", ") + ")";
        }
        const std::optional<TableProblem>& problem = checked.problem;
        if (!problem) {
            ticks_[static_cast<int>(i)]->setVisible(true);
            continue;
        }
        auto* window = new frm_base01(problem->number, q(file), errorParent);
        errors_.push_back(window);
        window->show();
        QString logged =
            logSkippedWrite("frm_tablas.Command2", problem->number, file + ": " + problem->message);
        // Only the first logging problem is kept, so a log that cannot be written is told once and
        // not again for each failed table.
        if (logProblem.isEmpty())
            logProblem = logged;
    }
    // Told whether or not tables failed; the ticks and error windows carry the outcome.
    interaction().tell(kControlConcluido, QString());
    if (!rebuilt.isEmpty())
        interaction().tell(QStringLiteral("INDICES RECONSTRUIDOS: ") + rebuilt.join("; "),
                           korvex::forms::kMensajeDelSistema);
    if (!logProblem.isEmpty())
        interaction().tell(logProblem, korvex::forms::kMensajeDelSistema,
                           korvex::forms::Icon::Warning);
}

}  // namespace korvex::shell::forms
