/*
 * Takes answer files about medicine units into stock in three steps started by the user. leotxt
 * appends a file's records to the work table TRRECIBO and remembers which rows came from which
 * file; confirm passes each row to receiveUnit and notes the names of finished files in TMPCOF;
 * muevo, run by "Cerrar", moves the noted files to the backup folder. TRRECIBO is emptied at
 * opening and after each confirmation, while TMPCOF keeps its rows until their files are moved, so
 * a failed move is tried again later. The grid shows TRRECIBO through rows_, which showRows must
 * reload after a change.
 */
#include "purchasing/forms/frm_recianmat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "platform/table/value.h"
#include "purchasing/core/answer_file.h"
#include "purchasing/core/tables.h"
#include "purchasing/core/traceable_units.h"
#include "purchasing/forms/purchasing_services.h"
#include "purchasing/forms/trace_site.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/login_gate.h"

namespace korvex::purchasing::forms {

using korvex::forms::Answer;
using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::publicVariables;
using korvex::forms::TextBox;

namespace {

constexpr int kTramapaAnswerRow = 6;

// A name the client writes into its own folder: no folder, drive or climb.
bool plainFileName(const std::string& name) {
    // "A1.cof" passes; "C:A1.cof", "sub/A1.cof" and "..\A1.cof" do not. Two dots in a row are
    // refused anywhere, so "a..cof" fails too; a single "." needs its own test.
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." &&
           name.find("..") == std::string::npos;
}

// TRAMAPA row 6 as a Windows path, or empty when the table has no such row.
std::string tramapaFolder(const std::string& dataFolder) {
    table::Table t = table::Table::open(os::paths().mapFile(dataFolder + "\\TRAMAPA", ".dbf"),
                                        tables::tramapa());
    std::string out;
    // The callback returns true to go on and false to stop, so the first row with the wanted ID
    // wins.
    t.scan([&](std::uint32_t, const table::Record& r) {
        if (r.getDecimal("ID") != table::Decimal::fromInt(kTramapaAnswerRow))
            return true;
        out = std::string(table::trimRight(r.raw("UNID")));
        // A blank folder field still adds its backslash: "C:", "A", "B" and a blank give
        // "C:\A\B\". The caller therefore compares folders on disk, not as text.
        for (const char* f : {"CARPETA1", "CARPETA2", "CARPETA3"})
            out += "\\" + std::string(table::trimRight(r.raw(f)));
        return false;
    });
    return out;
}

QString count(std::size_t n, const char* what) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(what));
}

}  // namespace

// Returns null as soon as a step is refused, before any window exists, so the caller must test the
// result. The window gets no parent, since mainWindow serves the gate alone, and it deletes itself
// when closed: a kept pointer dangles after that.
QWidget* frm_recianmat::open(QWidget* mainWindow) {
    if (!shell::forms::passGate("frm_recianmat", mainWindow))
        return nullptr;
    std::optional<std::string> folder = traceDataFolder();
    if (!folder)
        return nullptr;
    std::optional<table::Table> trrecibo = exclusiveWorkTable(tables::trrecibo());
    if (!trrecibo)
        return nullptr;
    std::optional<table::Table> tmpcof = exclusiveWorkTable(tables::tmpcof());
    if (!tmpcof)
        return nullptr;
    // Done once both work tables are held. TMPCOF is left as it is, because its rows name files
    // still waiting to be moved.
    trrecibo->zap();
    return new frm_recianmat(*folder, std::make_unique<TraceShared>(*folder), std::move(*trrecibo),
                             std::move(*tmpcof));
}

// rows_ is built over the member trrecibo_, not over the parameter, which has been moved from by
// then. The member must therefore be declared before rows_ in the class.
frm_recianmat::frm_recianmat(std::string folder, std::unique_ptr<TraceShared> shared,
                             table::Table trrecibo, table::Table tmpcof)
    : QWidget(nullptr, Qt::Window),
      folder_(std::move(folder)),
      shared_(std::move(shared)),
      trrecibo_(std::move(trrecibo)),
      tmpcof_(std::move(tmpcof)),
      rows_(trrecibo_) {
    setObjectName(QStringLiteral("frm_recianmat"));
    setWindowTitle(QStringLiteral("Recibo de Med. Confirmados al ANMAT"));
    setAttribute(Qt::WA_DeleteOnClose);
    korvex::forms::degrades(this);
    trrecibo_.setLockWait(lockPrompt());

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    files_ = new QListWidget(this);
    // The list is filled once, here; a file that arrives while the window is open shows up at the
    // next opening.
    for (const std::filesystem::path& p : os::listFolder(os::paths().map(kAnswerFolder), "*.cof"))
        files_->addItem(QString::fromStdString(p.filename().string()));
    fileBox_ = new TextBox(this);
    fileBox_->setObjectName(QStringLiteral("archivo"));
    fileBox_->setReadOnly(true);
    lee_ = new QPushButton(QStringLiteral("Lee Archi."), this);
    lee_->setToolTip(QStringLiteral("Lee el archivo seleccionado"));
    top->addWidget(files_);
    top->addWidget(fileBox_);
    top->addWidget(lee_);
    top->addWidget(new QLabel(QStringLiteral("15.06.13"), this));
    layout->addLayout(top);
    grid_ = new korvex::forms::DataGrid(this);
    showRows();
    layout->addWidget(grid_);
    auto* product = new QHBoxLayout;
    nombre_ = new TextBox(this);
    presenta_ = new TextBox(this);
    laborator_ = new TextBox(this);
    for (TextBox* b : {nombre_, presenta_, laborator_}) {
        b->setReadOnly(true);
        product->addWidget(b);
    }
    layout->addLayout(product);
    auto* buttons = new QHBoxLayout;
    ingresar_ = new QPushButton(QStringLiteral("Ingresar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch();
    buttons->addWidget(ingresar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);
    for (QPushButton* b : {lee_, ingresar_, cerrar_})
        b->setAutoDefault(false);

    // A double click only copies the name into the box; reading waits for "Lee Archi.".
    connect(files_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { fileBox_->setText(item->text()); });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        guarded("frm_recianmat.Grid", [&] { cellClicked(i.row(), i.column()); });
    });
    connect(lee_, &QPushButton::clicked, this,
            [this] { guarded("frm_recianmat.LeeArchi", [this] { leotxt(); }); });
    connect(ingresar_, &QPushButton::clicked, this,
            [this] { guarded("frm_recianmat.Ingresar", [this] { confirm(); }); });
    // The close stands outside the guard, so an error handled there does not keep the window open.
    connect(cerrar_, &QPushButton::clicked, this, [this] {
        guarded("frm_recianmat.Cerrar", [this] { muevo(); });
        QWidget::close();
    });
}

frm_recianmat::~frm_recianmat() = default;

void frm_recianmat::cellClicked(int row, int column) {
    // Only the GTIN column answers to a click. The row is checked against rows_ as well, because
    // value() is called with it right after.
    if (row < 0 || column != kGtin || static_cast<std::size_t>(row) >= rows_.rowCount())
        return;
    const std::string gtin = stored(QString::fromStdString(
        rows_.value(static_cast<std::size_t>(row), static_cast<std::size_t>(kGtin)).asText()));
    const std::string trimmed(table::trim(gtin));
    // Drops the first digit of a 14-digit GTIN to get the 13-digit barcode: "07791234567890"
    // becomes "7791234567890". The length test keeps substr from throwing on an empty cell and a
    // single character from giving an empty barcode.
    std::optional<std::string> codigo =
        trimmed.size() > 1 ? productByBarcode(shared_->stock, trimmed.substr(1, 13)) : std::nullopt;
    if (!codigo) {
        interaction().tell(QStringLiteral("Producto no encontrado"));
        return;
    }
    // Relies on productByBarcode having left the stock table on the product found, so nothing may
    // move that table between the search and these reads.
    nombre_->setText(shown(shared_->stock.record().raw("NOMBRE")));
    presenta_->setText(shown(shared_->stock.record().raw("PRESENTA")));
    laborator_->setText(shown(shared_->stock.record().raw("LABORATOR")));
}

void frm_recianmat::leotxt() {
    const std::string name(table::trim(stored(fileBox_->text())));
    const std::string folder = tramapaFolder(folder_);
    const std::string path = folder + "\\" + name;
    // The path is in code page 1252 bytes, while fromStdString expects UTF-8, hence the
    // conversion.
    interaction().tell(QString::fromStdString(os::cp1252ToUtf8(path)));
    const QString cannot = QStringLiteral("ERROR IMPOSIBLE LEER EL ARCHIVO *.RTA");
    // Only the client's answer folder is read, and only a plain name in it.
    std::error_code ec;
    // equivalent asks whether both paths lead to the same directory, so a different spelling in
    // TRAMAPA still matches. With an error code it returns false instead of throwing when a folder
    // is missing, which ends in the same refusal.
    if (!plainFileName(name) || folder.empty() ||
        !std::filesystem::equivalent(os::paths().map(folder), os::paths().map(kAnswerFolder), ec)) {
        shell::forms::logSkippedWrite(
            "frm_recianmat.LeeArchi", static_cast<long>(table::ErrorCode::InvalidArgument),
            "answer file refused: " + path + " is not a file of " + kAnswerFolder);
        interaction().tell(cannot);
        return;
    }
    // Binary mode hands the bytes over unchanged, line ends included; splitting them is left to
    // the parser.
    std::ifstream in(os::paths().map(path), std::ios::binary);
    if (!in) {
        interaction().tell(cannot);
        return;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Qualified, as the member of the same name would otherwise hide the core's parser.
    const AnswerRead r = purchasing::leotxt(bytes.str());
    // The null button text leaves the dialog without a cancel button, so a file cannot be half
    // read by choice.
    QProgressDialog progress(QStringLiteral("Leyendo %1").arg(fileBox_->text()), QString(), 0,
                             static_cast<int>(r.records.size()), this);
    progress.setMinimumDuration(500);
    FileRead file{name, {}};
    for (std::size_t i = 0; i < r.records.size(); ++i) {
        // Appended one record at a time, so that recno() right after gives that record's row.
        // confirm later uses these numbers to trace an undone row back to its file.
        grabotrrecibo(trrecibo_, {r.records[i]});
        file.recnos.push_back(trrecibo_.recno());
        progress.setValue(static_cast<int>(i + 1));
    }
    // Noted even when no record came out of the file, so that confirm can record it as done.
    read_.push_back(std::move(file));
    showRows();
    QString text = QStringLiteral("REGISTROS LEIDOS: %1").arg(r.records.size());
    if (r.blank + r.tooWide > 0)
        text += QStringLiteral("\nSALTEADOS: ") + count(r.blank, "en blanco") +
                QStringLiteral(", ") + count(r.tooWide, "con un valor demasiado largo");
    interaction().tell(text, korvex::forms::kMensajesDelSistema, Icon::Information);
}

void frm_recianmat::confirm() {
    if (!interaction().askYesNo(QStringLiteral("¿Confirma el Ingreso?"), QStringLiteral("Trazable"),
                                Answer::No))
        return;
    const std::string op = stored(QString::fromStdString(publicVariables().wvende()));
    shell::ErrorLog& reporter = shell::forms::sysErrLog();
    TraceTables t{shared_->stock, shared_->critico, shared_->prmalote};
    std::map<UnitOutcome, std::size_t> counts;
    std::set<std::uint32_t> kept;  // rows a refused lock or failed write left undone
    std::vector<std::uint32_t> recnos;
    // The row numbers are gathered first because the loop below moves the table with goTo; their
    // count also gives the progress dialog its total.
    trrecibo_.scan([&](std::uint32_t n, const table::Record&) {
        recnos.push_back(n);
        return true;
    });
    QProgressDialog progress(QStringLiteral("Ingresando unidades"), QString(), 0,
                             static_cast<int>(recnos.size()), this);
    progress.setMinimumDuration(500);
    for (std::size_t i = 0; i < recnos.size(); ++i) {
        trrecibo_.goTo(recnos[i]);
        AnswerRecord rec;
        // Fields are matched by position: entry f of the record is field f of TRRECIBO. The
        // table's field order must therefore stay that of the answer record, or kNrofact and the
        // other indexes would pick wrong values.
        for (std::size_t f = 0; f < kAnswerFields; ++f)
            rec.fields[f] =
                std::string(table::trim(trrecibo_.record().raw(tables::trrecibo().fields[f].name)));
        AnswerUnit a = answerUnit(shared_->stock, rec);
        // Starts from the refusal found by answerUnit and is replaced only if there is a unit to
        // receive, so each row ends with exactly one outcome to count.
        UnitResult r{a.refused, {}};
        if (a.unit)
            r = receiveUnit(
                t, reporter, *a.unit,
                stock::TraceableUnit::fromAnswerFile(a.unit->codigo, op, rec.fields[kNrofact]),
                lockPrompt());
        ++counts[r.outcome];
        switch (r.outcome) {
            case UnitOutcome::NoProduct:
                interaction().tell(QStringLiteral("Producto no encontrado"));
                break;
            case UnitOutcome::Duplicate:
                interaction().tell(QStringLiteral("PRODUCTO YA INGRESADO... PONGA MAS CUIDADO"));
                break;
            // Only these two outcomes hold the file back. Refusals such as an unknown product or a
            // duplicate count as dealt with.
            case UnitOutcome::PackNotMoved:
            case UnitOutcome::UnitRowFailed:
                kept.insert(recnos[i]);
                break;
            default:
                break;
        }
        progress.setValue(static_cast<int>(i + 1));
    }
    // grabocof: every file read since the last confirmation, but one a row
    // of which was left undone stays in the answer folder to be read again.
    std::set<std::string> undone, recorded;
    // Collected by name, not by reading: if a file was read twice, one undone row in either
    // reading holds it back for both.
    for (const FileRead& f : read_)
        for (std::uint32_t n : f.recnos)
            if (kept.count(n) > 0)
                undone.insert(f.name);
    for (const FileRead& f : read_) {
        // The undone test comes first, so such a name never enters `recorded`. Reading A, B and A
        // again with one undone row in B appends A once and B not at all.
        if (undone.count(f.name) > 0 || !recorded.insert(f.name).second)
            continue;  // read twice: recorded once
        table::Record row = tmpcof_.blankRecord();
        row.setString("COF", f.name);
        tmpcof_.append(row);
    }
    QString text = QStringLiteral("UNIDADES INGRESADAS: %1").arg(counts[UnitOutcome::Received]);
    const std::pair<UnitOutcome, const char*> reasons[] = {
        {UnitOutcome::NoProduct, "sin producto"},
        {UnitOutcome::Duplicate, "ya ingresadas"},
        {UnitOutcome::BlankSerial, "sin numero de serie"},
        {UnitOutcome::DoesNotFit, "con un numero demasiado largo"},
        {UnitOutcome::PackNotMoved, "sin poder mover el stock"},
        {UnitOutcome::UnitRowFailed, "con el stock movido pero sin registrar la unidad"},
    };
    // Outcomes that did not occur are left out; operator[] gives zero for them. Three units
    // received and two duplicates give "UNIDADES INGRESADAS: 3" and then "NO INGRESADAS: 2 ya
    // ingresadas".
    for (const auto& [outcome, what] : reasons)
        if (counts[outcome] > 0)
            text += QStringLiteral("\nNO INGRESADAS: ") + count(counts[outcome], what);
    const bool problems =
        counts[UnitOutcome::PackNotMoved] + counts[UnitOutcome::UnitRowFailed] > 0;
    interaction().tell(text, korvex::forms::kMensajesDelSistema,
                       problems ? Icon::Warning : Icon::Information);
    // Clears the undone rows as well; they come back by reading their file again, which is why it
    // was kept out of TMPCOF.
    limpio();
}

void frm_recianmat::limpio() {
    for (TextBox* b : {fileBox_, nombre_, presenta_, laborator_})
        b->clear();
    // The zap and read_.clear() belong together: read_ holds row numbers of this table, which
    // would point at other files' rows once new ones are appended.
    trrecibo_.zap();
    read_.clear();
    showRows();
}

void frm_recianmat::showRows() {
    // Must come before the grid is set, so that it does not work from the rows held before the
    // last append or zap.
    rows_.reload();
    // The grid's columns in the answer file's field order.
    std::vector<korvex::forms::GridColumn> columns;
    for (const table::FieldDef& f : tables::trrecibo().fields) {
        std::string name = f.name;
        // The cast to unsigned char matters because tolower is undefined for negative values. GTIN
        // becomes the column name "gtin" and the heading "Gtin".
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const QString heading = QString::fromStdString(std::string(1, f.name[0]) + name.substr(1));
        columns.push_back({name, heading});
    }
    grid_->setEditableDataset(&rows_, columns);
}

void frm_recianmat::muevo() {
    std::vector<std::uint32_t> moved;
    std::vector<std::string> failed;
    // The scan only notes which rows are finished; deleting waits until it ends, so the table does
    // not change under it.
    tmpcof_.scan([&](std::uint32_t n, const table::Record& r) {
        const std::string name(table::trim(r.raw("COF")));
        // The name is about to become part of two paths, so it is checked again here. A row that
        // fails keeps its place and no file is touched.
        if (!plainFileName(name))
            return true;
        const std::filesystem::path from =
            os::paths().map(std::string(kAnswerFolder) + "\\" + name);
        const std::filesystem::path to = os::paths().map(std::string(kBackupFolder) + "\\" + name);
        std::string error;
        if (!std::filesystem::exists(from)) {
            // Confirmed twice: the first row moved it already.
            shell::forms::logSkippedWrite("frm_recianmat.Cerrar",
                                          static_cast<long>(table::ErrorCode::NotFound),
                                          from.string() + ": no such answer file to move");
            moved.push_back(n);
            return true;
        }
        std::error_code ec;
        // A failure here is not reported by itself: without the folder the copy below fails and
        // gives the error.
        std::filesystem::create_directories(to.parent_path(), ec);
        // Copies before removing, so a copy exists at every moment. If the removal fails, the move
        // counts as failed although the backup is there, and the row stays for another try.
        if (os::copyFile(from, to, &error) && os::removeFile(from, &error)) {
            moved.push_back(n);
        } else {
            failed.push_back(name);
            shell::forms::logSkippedWrite(
                "frm_recianmat.Cerrar", static_cast<long>(table::ErrorCode::IoError),
                from.string() + " not moved to " + kBackupFolder + ": " + error);
        }
        return true;
    });
    // Only rows whose file was moved, or was already gone, are deleted; pack then drops them from
    // the table. Failed names remain for the next "Cerrar".
    for (std::uint32_t n : moved) {
        tmpcof_.goTo(n);
        tmpcof_.deleteRecord();
    }
    tmpcof_.pack();
    if (!failed.empty()) {
        QString names;
        for (const std::string& f : failed)
            names += QStringLiteral("\n") + QString::fromStdString(os::cp1252ToUtf8(f));
        interaction().tell(QStringLiteral("NO SE PUDIERON PASAR A RESPALDO (QUEDAN PARA LA "
                                          "PROXIMA VEZ):") +
                               names,
                           korvex::forms::kMensajesDelSistema, Icon::Warning);
    }
}

}  // namespace korvex::purchasing::forms
