/*
 * Imports a text file of coverage records into DIBA, which is emptied each time the form opens.
 * open() makes sure the table exists and takes it exclusively, the constructor clears it, and
 * process() reads the file, imports it with a progress window, reports skipped blocks and closes
 * the form. The held table also serves as the state of the form: while `diba_` has a value an
 * import can run, and both stop() and a finished import release it. One opening thus allows one
 * import at most.
 */
#include "accounts/forms/frm_pasacoberturas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "accounts/core/coverage_import.h"
#include "accounts/core/tables.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::accounts::forms {

using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;

namespace {

constexpr const char* kInputFile = "\\oldsys\\prg\\dbf\\drovel.txt";
constexpr const char* kDiba = "\\oldsys\\prg\\dbf\\DIBA";
constexpr std::uint32_t kRepaintMs = 100;  // the progress and the boxes, at most this often
constexpr std::size_t kSkipsLogged = 10;   // the first skipped blocks named in SYS_ERR

QString shown(std::string_view stored) {
    return QString::fromStdString(os::cp1252ToUtf8(stored));
}

}  // namespace

// Returns null when another user holds DIBA, after telling the user, so a caller must accept a
// null form. Other table errors are passed on. The parent given is not used.
QWidget* frm_pasacoberturas::open(QWidget*) {
    const std::filesystem::path file = os::paths().mapFile(kDiba, ".dbf");
    if (!std::filesystem::exists(file)) {
        // On a first use the folder may be missing too; it is made before the table, which could
        // not be created without it.
        std::filesystem::create_directories(file.parent_path());
        table::Table::create(file, tables::diba());
    }
    try {
        // Exclusive, because the constructor removes every row, which must not happen while
        // someone else has the table open.
        return new frm_pasacoberturas(
            table::Table::open(file, tables::diba(), table::OpenMode::Exclusive));
    } catch (const table::TableError& e) {
        if (e.code() != table::ErrorCode::HeldExclusively && e.code() != table::ErrorCode::Locked)
            throw;
        interaction().tell(kDibaInUse, kMensajesDelSistema, korvex::forms::Icon::Warning);
        return nullptr;
    }
}

frm_pasacoberturas::frm_pasacoberturas(table::Table diba, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frm_pasacoberturas"));
    setWindowTitle(QStringLiteral("Pasaje  Coberturas de Drovel a Zep"));
    korvex::forms::degrades(this);
    // Every earlier row goes at once, before anything is pressed.
    diba.zap();
    // Kept from here on, so DIBA stays held while the form waits for a button.
    diba_.emplace(std::move(diba));

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    input_ = new QLineEdit(this);
    output_ = new QLineEdit(this);
    counter_ = new QLabel(QStringLiteral("0"), this);
    record_ = new QLineEdit(this);
    for (QLineEdit* box : {input_, output_, record_}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    fields->addRow(QStringLiteral("Archivo de Ingreso"), input_);
    fields->addRow(QStringLiteral("Archivo Salida"), output_);
    fields->addRow(QStringLiteral("Cant. Registros"), counter_);
    fields->addRow(record_);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    procesar_ = new QPushButton(QStringLiteral("Procesar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch(1);
    buttons->addWidget(procesar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);
    input_->setText(QStringLiteral("drovel.txt"));
    output_->setText(QStringLiteral("DIBA.DBF"));

    connect(procesar_, &QPushButton::clicked, this, [this] {
        korvex::forms::guarded("frm_pasacoberturas.Procesar", [this] { process(); });
    });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
}

// Ends the import for this form after a failed read: with the table released and the button
// disabled, the user has to open the form again.
void frm_pasacoberturas::stop(const QString& message) {
    interaction().tell(message, kMensajesDelSistema);
    // DIBA stays empty for this opening: nothing more to import into.
    diba_.reset();
    procesar_->setEnabled(false);
}

void frm_pasacoberturas::process() {
    // Nothing to import into after stop() or a finished import.
    if (!diba_)
        return;
    input_->setText(QStringLiteral("drovel.txt"));
    output_->setText(QStringLiteral("DIBA.DBF"));
    std::string data;
    {
        // Binary mode keeps the bytes and line ends as they are in the file.
        std::ifstream in(os::paths().mapFile(kInputFile, ""), std::ios::binary);
        if (!in) {
            stop(QStringLiteral("ERROR IMPOSIBLE ABRIR EL ARCHIVO BASE.DAT"));
            return;
        }
        // An empty file sets the fail state of `all`, not the bad state of `in`, so it passes the
        // check below and gets its own message from the test for empty data.
        std::ostringstream all;
        all << in.rdbuf();
        if (in.bad()) {
            stop(QStringLiteral("ERROR IMPOSIBLE ABRIR EL ARCHIVO BASE.DAT"));
            return;
        }
        data = std::move(all).str();
    }
    if (data.empty()) {
        stop(QStringLiteral("ERROR IMPOSIBLE LEER EL ARCHIVO BASE.DAT"));
        return;
    }

    std::unique_ptr<korvex::forms::ProgressWindow> window = interaction().progress(windowTitle());
    std::uint32_t shownAt = os::clock().tickMs();
    // Lets the first record through the time limit, so the boxes fill at once.
    bool first = true;
    const CoverageResult result =
        importCoverage(data, *diba_, [&](long done, long total, const CoverageRecord& r, bool) {
            const std::uint32_t now = os::clock().tickMs();
            // The last record is also drawn whatever the time, so the count ends on the total. The
            // unsigned subtraction holds when the tick counter wraps: from 4294967290 to 10 it
            // gives 16 ms.
            if (!first && done != total && now - shownAt < kRepaintMs)
                return;
            first = false;
            shownAt = now;
            counter_->setText(QString::number(done));
            // The first character of the code is left out of the display; substr(1) needs a code
            // that is not empty.
            record_->setText(shown(r.codmed.substr(1)) + QStringLiteral("-") + shown(r.vadnom) +
                             QStringLiteral("-") + shown(r.vadpor));
            window->update(QStringLiteral("Registros: %1 de %2").arg(done).arg(total), done, total);
        });
    // Closed before the messages, so that no progress window stands behind them.
    window.reset();

    if (!result.skipped.empty()) {
        std::string detail = "drovel.txt: " + std::to_string(result.skipped.size()) +
                             " blocks not imported, their fixed amount does not fit DIBA.VADMFIJ1:";
        // The log text gives the full count but names only the first blocks: with 25 skipped it
        // says 25 and lists 10.
        for (std::size_t i = 0; i < result.skipped.size() && i < kSkipsLogged; ++i) {
            const CoverageSkip& s = result.skipped[i];
            detail += " record " + std::to_string(s.record) + " code" + s.codmed + " amount " +
                      s.amount + ";";
        }
        // A text returned by the log call is added to the message below, so the user sees it as
        // well.
        const QString problem = shell::forms::logSkippedWrite(
            "frm_pasacoberturas.Procesar", static_cast<long>(table::ErrorCode::ValueDoesNotFit),
            detail);
        QString text = QStringLiteral(
                           "No se importaron %1 de %2 registros: su importe fijo no "
                           "cabe en DIBA.DBF.")
                           .arg(result.skipped.size())
                           .arg(result.records);
        if (!problem.isEmpty())
            text += QStringLiteral("\n\n") + problem;
        interaction().tell(text, kMensajesDelSistema, korvex::forms::Icon::Warning);
    }
    // Shown with or without skipped blocks, since these do not make the import fail.
    interaction().tell(QStringLiteral("FIN DE ACTUALIZACION DE DATOS DE PRODUCTOS"),
                       kMensajesDelSistema);
    // Releases DIBA at once, without waiting for the form to be destroyed after close().
    diba_.reset();
    close();
}

}  // namespace korvex::accounts::forms
