/*
 * Runs the IMED listing and maintains the list of source folders it reads. The opener takes
 * IMEDHIST exclusively, empties it and hands the handle to the selection, which fills it from the
 * sources in GUIA, reports what could not be read or stored, browses the rows and returns them for
 * the preview. The lisimed2 window edits GUIA through its own shared handle. GUIA is opened again
 * at each run, so a folder added there counts from the next run on.
 */
#include "accounts/forms/lisimed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/core/imed.h"
#include "accounts/core/tables.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/listing_form.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::accounts::forms {

using korvex::forms::Interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

constexpr const char* kWorkFolder = "c:\\korvex\\data";
constexpr const char* kImedhist = "c:\\korvex\\data\\imedHist";
constexpr const char* kGuia = "c:\\korvex\\data\\guia";

// Table text is in code page 1252 and Qt needs Unicode, so paths read from GUIA pass through here
// before they are displayed.
QString shown(const std::string& stored) {
    return QString::fromStdString(os::cp1252ToUtf8(stored));
}

// The work folder's table `name`, created from `def` when it is missing.
std::filesystem::path workTable(const os::PathMapper& mapper, const char* name,
                                const table::TableDef& def) {
    const std::filesystem::path file = mapper.mapFile(name, ".dbf");
    if (!std::filesystem::exists(file)) {
        // Creating the table needs its folder to exist, so the folder is made first; on a new
        // workstation both may be missing.
        std::filesystem::create_directories(file.parent_path());
        table::Table::create(file, def);
    }
    return file;
}

}  // namespace

QWidget* open_lisimed(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    const os::PathMapper& mapper = mapperOr(paths);
    // Both pointers are resolved before services is moved into the form, because the selection and
    // the period setup further down still need them.
    Interaction* ui = services.ui ? services.ui : &korvex::forms::interaction();
    PublicVariables* vars = services.vars ? services.vars : &korvex::forms::publicVariables();
    // Shared with the selection below, which captures it. The exclusive hold therefore lasts as
    // long as the form's declaration and does not end when this function returns.
    std::shared_ptr<table::Table> hist;
    try {
        hist = std::make_shared<table::Table>(
            table::Table::open(workTable(mapper, kImedhist, tables::imedhist()), tables::imedhist(),
                               table::OpenMode::Exclusive));
    } catch (const table::TableError& e) {
        // Just these two codes mean that another user has the table. Any other failure, such as a
        // damaged file, goes on to the caller and is not reported as "in use".
        if (e.code() != table::ErrorCode::HeldExclusively && e.code() != table::ErrorCode::Locked)
            throw;
        ui->tell(kImedhistInUse, kMensajesDelSistema, korvex::forms::Icon::Warning);
        return nullptr;
    }
    // A work table of this opening: emptied, its index built again.
    hist->zap();
    hist->reindex();

    ListingDeclaration d;
    d.form = "lisimed";
    d.caption = QStringLiteral("Listado Mov.Imed");
    d.dateRange = true;
    d.declares = {{"ncarpeta", report::Value::text("")}};
    d.select = [hist, ui, paths](PublicVariables& v) {
        const os::PathMapper& mapper = mapperOr(paths);
        table::Table guia = openListingTable(tables::guia(), kWorkFolder, mapper);
        const Period dates = periodOf(v);
        // Called with the path of a source: ncarpeta is updated and the user is told. As each call
        // overwrites the variable, the report, which lists ncarpeta among its variables, sees the
        // last path announced.
        const ImedRun run = explodeImed(guia, *hist, mapper, dates, [&](const std::string& path) {
            v.setText("ncarpeta", os::cp1252ToUtf8(path));
            ui->tell(QStringLiteral("leo la carpeta :") + shown(path), kMensajesDelSistema);
        });
        // A source that could not be read does not stop the run: it is logged and told, and the
        // rows of the other sources are still listed.
        for (const ImedSourceProblem& p : run.problems) {
            const QString logged = shell::forms::logSkippedWrite(
                "lisimed.Command2", static_cast<long>(table::ErrorCode::NotFound),
                "IMED source " + p.path + " not read: " + p.detail);
            QString text = QStringLiteral("No se leyó la carpeta %1: %2.")
                               .arg(shown(p.path), QString::fromStdString(p.reason));
            // A non-empty return from the log call is text for the user, so it is added to the
            // same message after a blank line.
            if (!logged.isEmpty())
                text += QStringLiteral("\n\n") + logged;
            ui->tell(text, kMensajesDelSistema, korvex::forms::Icon::Warning);
        }
        // Prescriptions that do not fit are reported once as a total, with one log entry, unlike
        // the sources above, which get a message each.
        if (run.unfit > 0) {
            const QString logged = shell::forms::logSkippedWrite(
                "lisimed.Command2", static_cast<long>(table::ErrorCode::ValueDoesNotFit),
                std::to_string(run.unfit) +
                    " IMED prescriptions not added: a value does not fit IMEDHIST");
            QString text = QStringLiteral(
                               "%1 recetas no se incorporaron: sus datos no caben en "
                               "IMEDHIST.DBF.")
                               .arg(run.unfit);
            if (!logged.isEmpty())
                text += QStringLiteral("\n\n") + logged;
            ui->tell(text, kMensajesDelSistema, korvex::forms::Icon::Warning);
        }
        // Queried after the sources have been exploded into the table. The browse window has to
        // come before the return, because the return moves the rows away.
        table::Result rows = imedListing(*hist, dates);
        ui->browse(QStringLiteral("Listado Mov.Imed"), report::ResultDataset(rows));
        return ListingSelection(std::move(rows));
    };
    d.layout = "c:\\korvex\\reports\\lisImed";
    d.variables = {"fed", "feh", "ncarpeta"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    d.windowCloseBox = false;

    auto* form = new korvex::forms::ListingForm(std::move(d), std::move(services));
    korvex::forms::fed_feh* dates = form->dates();
    // The labels belong to the shared date control and are told apart by the box each one is buddy
    // to, so their order among the children does not matter.
    for (QLabel* label : dates->findChildren<QLabel*>()) {
        if (label->buddy() == dates->Text1())
            label->setText(QStringLiteral("Fecha Desde:"));
        else if (label->buddy() == dates->Text2())
            label->setText(QStringLiteral("Fecha Hasta"));
    }
    dates->Text1()->clearDate();
    dates->Text2()->setDate(report::Date{os::clock().now().yyyymmdd()});
    // Sets the variables to match the boxes: no start date, and today as the end. A period left by
    // an earlier listing is thus replaced.
    vars->setPeriod({}, dates->Text2()->date());
    dates->Text1()->setFocus();
    return form;
}

// The customised window flags leave a title bar without a close button, so "Cerrar" is the visible
// way out. The dataset is built over the table handle and declared after it in the class, so it is
// destroyed first; keep that order.
lisimed2::lisimed2(const os::PathMapper* paths, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("lisimed2"));
    setWindowTitle(QStringLiteral("Carga Rutas Imed"));
    korvex::forms::degrades(this);
    const os::PathMapper& mapper = mapperOr(paths);
    guia_ = std::make_unique<table::Table>(
        table::Table::open(workTable(mapper, kGuia, tables::guia()), tables::guia()));
    guia_->setLockWait(korvex::forms::lockPrompt(
        korvex::forms::retryLine(QStringLiteral("INTENTANDO GRABAR.....GUIA.DBF..")),
        kMensajesDelSistema));
    rows_ = std::make_unique<report::TableDataset>(*guia_);

    auto* layout = new QVBoxLayout(this);
    grid_ = new korvex::forms::DataGrid(this);
    grid_->setEditableDataset(rows_.get(), {{"NCARPETA", QStringLiteral("Carpeta"), false}});
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    agregar_ = new QPushButton(QStringLiteral("Agregar"), this);
    borrar_ = new QPushButton(QStringLiteral("Borrar"), this);
    for (QPushButton* b : {cerrar_, agregar_, borrar_})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    // This button and the next go through guarded because table operations can throw, and an
    // exception must not escape from a Qt slot into the event loop.
    connect(agregar_, &QPushButton::clicked, this,
            [this] { korvex::forms::guarded("lisimed2.Agregar", [this] { add(); }); });
    connect(borrar_, &QPushButton::clicked, this,
            [this] { korvex::forms::guarded("lisimed2.Borrar", [this] { remove(); }); });
}

// Appends an empty record straight to the table, for the user to fill in through the grid. The
// dataset is reloaded before the model that reads from it, and then the last row is selected: with
// 4 rows after the append, that is index 3.
void lisimed2::add() {
    guia_->append();
    rows_->reload();
    grid_->datasetModel()->reload();
    grid_->setCurrentRow(static_cast<int>(rows_->rowCount()) - 1);
}

void lisimed2::remove() {
    const int row = grid_->currentRow();
    // With nothing selected the current row is -1, which is tested first, since the cast to an
    // unsigned type would turn it into a huge number.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->rowCount())
        return;
    if (!korvex::forms::interaction().askYesNo(QStringLiteral("¿Confirma Eliminar éste Registro?"),
                                               QStringLiteral("Vasmorel"),
                                               korvex::forms::Answer::No))
        return;
    // A grid row is not a record number: rows count from 0 and skip records that are not listed.
    // The dataset translates one into the other before the delete, which acts on the record the
    // handle is at.
    guia_->goTo(rows_->recno(static_cast<std::size_t>(row)));
    guia_->deleteRecord();
    rows_->reload();
    grid_->datasetModel()->reload();
    // The old index may be past the end after the reload, so the selection returns to the first
    // row, or to -1 when the list is empty.
    grid_->setCurrentRow(rows_->rowCount() ? 0 : -1);
}

}  // namespace korvex::accounts::forms
