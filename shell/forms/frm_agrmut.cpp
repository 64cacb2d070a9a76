/*
 * Merges the insurer and plans of an unpacked update package into the MUTUAL and TABLAM masters.
 * Two entries lead to the same mergePackage(): the form, which opens the package in its
 * constructor, keeps it in package_ and merges when Aceptar is pressed, and agr_mut(), which opens
 * and merges in one go. The masters are opened afresh for each merge and closed when it returns.
 * Rows the merge skips are logged one by one and told in a single message.
 */
#include "shell/forms/frm_agrmut.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "accounts/core/tables.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/error_log.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/shell_site.h"

namespace korvex::shell::forms {

namespace {

using korvex::forms::Answer;
using korvex::forms::Buttons;
using korvex::forms::Icon;
using korvex::forms::interaction;

// Trailing blanks of the stored field are cut before its cp1252 bytes become UTF-8.
QString shown(const std::string& stored) {
    return QString::fromStdString(os::cp1252ToUtf8(std::string(table::trimRight(stored))));
}

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The masters are looked for in the program's data folder, then the legacy
// data folder.
std::vector<std::string> masterFolders() {
    std::vector<std::string> folders = startupSite().tableFolders();
    folders.push_back(std::string(kLegacyDataFolder));
    return folders;
}

// Throws instead of returning an empty path, so mergePackage() stops before merging anything when
// a master is absent.
std::filesystem::path master(const char* name) {
    std::optional<std::filesystem::path> file = findTable(name, masterFolders(), os::paths());
    if (!file)
        throw table::TableError(table::ErrorCode::NotFound,
                                std::string(name) + " is neither in the data folder nor in " +
                                    std::string(kLegacyDataFolder));
    return *file;
}

table::LockWait prompt(const char* table) {
    const QString text =
        QStringLiteral("INTENTANDO GRABAR.....%1.DBF..<ENTER>=ReIntenta <ESC>=Sale ")
            .arg(QString::fromLatin1(table));
    // The lambda holds its own copy of the text because it can run after prompt() has returned.
    // True asks for another try at the lock; an answer other than Retry gives false.
    return table::LockWait::withPrompt([text] {
        return interaction().message({korvex::forms::kMensajeDelSistema, text, Icon::Warning,
                                      Buttons::RetryCancel, Answer::Retry}) == Answer::Retry;
    });
}

}  // namespace

void mergePackage(accounts::InsurerPackage& package, const std::string& where) {
    table::Table mutual = table::Table::open(master("MUTUAL"), accounts::tables::mutual());
    table::Table tablam = table::Table::open(master("TABLAM"), accounts::tables::tablam());
    accounts::MergeResult result =
        accounts::mergeInsurerPackage(package, mutual, tablam, prompt("MUTUAL"));
    if (result.complete())
        return;  // a full merge closes without a word
    QString text = QStringLiteral("No se actualizaron estos registros del paquete:");
    for (const accounts::MergeSkip& s : result.skipped) {
        // The log line carries the detail when there is one, as "row: reason (detail)"; the
        // operator sees only "row: reason".
        logSkippedWrite(where, static_cast<long>(table::ErrorCode::ValueDoesNotFit),
                        s.row + ": " + s.reason + (s.detail.empty() ? "" : " (" + s.detail + ")"));
        text += QStringLiteral("\n") + q(s.row) + QStringLiteral(": ") + q(s.reason);
    }
    interaction().tell(text, korvex::forms::kMensajeDelSistema, Icon::Warning);
}

frm_agrmut::frm_agrmut(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder) {
    setWindowTitle(QStringLiteral("Form1"));
    codmut_ = new QLineEdit(this);
    codmut_->setObjectName(QStringLiteral("codmut"));
    codmut_->setMaxLength(3);
    nommut_ = new QLineEdit(this);
    nommut_->setObjectName(QStringLiteral("nommut"));
    nommut_->setMaxLength(20);
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar_->setObjectName(QStringLiteral("Aceptar"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(codmut_);
    boxes->addWidget(nommut_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(aceptar_, 0, Qt::AlignCenter);
    connect(aceptar_, &QPushButton::clicked, this,
            [this] { korvex::forms::guarded("frm_agrmut.Aceptar", [this] { accept(); }); });

    accounts::PackageCheck check = accounts::openInsurerPackage(folder.toStdString(), os::paths());
    if (!check.package) {
        aceptar_->setEnabled(false);
        interaction().tell(q(check.problem), korvex::forms::kMensajeDelSistema, Icon::Warning);
        return;
    }
    // The form owns the package from here until accept() drops it. The boxes are filled from it
    // for display; the merge reads package_, not the boxes.
    package_ = std::move(check.package);
    codmut_->setText(shown(package_->codmut));
    nommut_->setText(shown(package_->nommut));
}

void frm_agrmut::accept() {
    // Closes the form on each way out, an exception included; after a merge that returns, package_
    // has already been released by then.
    struct CloseAfter {
        QWidget* w;
        ~CloseAfter() { w->close(); }
    } closeAfter{this};
    if (!package_)
        return;
    mergePackage(*package_, "frm_agrmut.Aceptar");
    // The package tables go with the form: the update form erases them
    // before the next package.
    package_.reset();
}

void agr_mut(const QString& folder) {
    // check owns the package, so it is released when this function returns. Unlike in the form, a
    // package that does not open is also logged, with the detail that the operator's message
    // leaves out.
    accounts::PackageCheck check = accounts::openInsurerPackage(folder.toStdString(), os::paths());
    if (!check.package) {
        logSkippedWrite("agr_mut", static_cast<long>(table::ErrorCode::NotFound),
                        check.problem + (check.detail.empty() ? "" : " (" + check.detail + ")"));
        interaction().tell(q(check.problem), korvex::forms::kMensajeDelSistema, Icon::Warning);
        return;
    }
    mergePackage(*check.package, "agr_mut");
}

}  // namespace korvex::shell::forms
