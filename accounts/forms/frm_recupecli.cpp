/*
 * Shows the deleted rows of CLIENTE in a grid and lets the user change their deletion mark. The
 * table is opened twice: one handle shows deleted rows and feeds the dataset behind the grid, the
 * other leaves them hidden and answers whether a live customer has a given code. The dataset's
 * mark check calls back into the form, which throws to refuse a recall that would give two live
 * customers one code. Reloading goes from the table to the dataset and then to the grid's model.
 */
#include "accounts/forms/frm_recupecli.h"

#include <QVBoxLayout>

#include "accounts/core/customer_recovery.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/codepage.h"
#include "shell/core/data_folder_map.h"
#include "shell/core/folders.h"
#include "shell/forms/shell_site.h"

namespace korvex::accounts::forms {

namespace {

// The row filter of both datasets. Showing deleted rows on a handle adds them to the live ones, so
// this test is what leaves the live ones out.
bool deleted(const table::Record& r) {
    return r.isDeleted();
}

}  // namespace

QString recallRefusedText(const QString& clicod) {
    return QStringLiteral("NO SE RECUPERA: EL CODIGO %1 LO TIENE UN CLIENTE ACTIVO").arg(clicod);
}

frm_recupecli::frm_recupecli(std::vector<std::string> folders, const os::PathMapper* paths,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), paths_(paths), folders_(std::move(folders)) {
    setObjectName(QStringLiteral("frm_recupecli"));
    setWindowTitle(QStringLiteral("Recupero Clientes Borrados"));
    korvex::forms::degrades(this);
    const os::PathMapper& mapper = mapperOr(paths_);
    file_ = shell::requireTable("CLIENTE", folders_, mapper);
    cliente_ = std::make_unique<table::Table>(table::Table::open(file_, tables::cliente()));
    // Has to be set before the dataset is built below: with deleted rows hidden, the filter would
    // match nothing.
    cliente_->setShowDeleted(true);
    cliente_->setLockWait(korvex::forms::lockPrompt(
        korvex::forms::retryLine(QStringLiteral("INTENTANDO GRABAR.....CLIENTE.DBF..")),
        korvex::forms::kMensajesDelSistema));
    live_ = std::make_unique<table::Table>(table::Table::open(file_, tables::cliente()));
    rows_ = std::make_unique<report::TableDataset>(*cliente_, report::TableDataset::Mark::Shown,
                                                   deleted);
    rows_->setMarkCheck(
        [this](const table::Record& r, bool deleting) { refuseRecallOverLive(r, deleting); });

    auto* layout = new QVBoxLayout(this);
    list_ = new korvex::forms::DataGrid(this);
    std::vector<korvex::forms::GridColumn> columns{
        {std::string(report::kDeletionMark), QStringLiteral("Borrado"), false}};
    // The last member of a column marks it read-only: false for the deletion mark above, true for
    // each field here, so no customer data can be edited.
    for (const table::FieldLayout& f : cliente_->fields()) {
        columns.push_back({f.def.name, {}, true});
    }
    list_->setEditableDataset(rows_.get(), std::move(columns));
    layout->addWidget(list_);
    bar_ = new korvex::forms::KorvexBar(this);
    layout->addWidget(bar_);
    bar_->setCommand2Action([this] { buscoclientes(); });
}

QWidget* frm_recupecli::open(QWidget* parent) {
    const os::PathMapper& mapper = os::paths();
    return new frm_recupecli(
        recoveryFolders(shell::forms::startupSite().defaultFolder(),
                        shell::readDataFolderMap(shell::dataFolderMapFile(mapper))),
        nullptr, parent);
}

// Setting the mark returns at once, since a deletion cannot create a second live holder of a code.
// For a recall the lookup gets the raw, padded field; trimming and conversion to UTF-8 serve the
// message alone.
void frm_recupecli::refuseRecallOverLive(const table::Record& record, bool deleting) {
    if (deleting) {
        return;
    }
    const std::string code(record.raw("CLICOD"));
    if (liveCustomerHolds(*live_, code)) {
        throw report::WriteRefused(
            recallRefusedText(QString::fromStdString(os::cp1252ToUtf8(table::trimRight(code))))
                .toStdString());
    }
}

void frm_recupecli::buscoclientes() {
    // A handle of its own, so the list's position and locks are untouched.
    table::Table other = table::Table::open(file_, tables::cliente());
    other.setShowDeleted(true);
    report::TableDataset shown(other, report::TableDataset::Mark::Hidden, deleted);
    korvex::forms::interaction().browse(QStringLiteral("Clientes Borrados"), shown);
    refresh();
}

// The dataset is read again before the grid's model, which takes its rows from it. With no rows
// left the current row is not touched, as there is no row 0 to select.
void frm_recupecli::refresh() {
    rows_->reload();
    list_->datasetModel()->reload();
    if (rows_->rowCount() > 0) {
        list_->setCurrentRow(0);
    }
}

}  // namespace korvex::accounts::forms
