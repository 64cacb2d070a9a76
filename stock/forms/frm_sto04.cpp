/*
 * Adds an optional external file to the valued stock listing. The tick box only enables the file
 * box and its button, the dialog or the keyboard fills the box, and openListed turns its text into
 * an opened table, or hands back the live stock when it is empty. An unusable name is reported and
 * yields no table.
 */
#include "stock/forms/frm_sto04.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"

namespace korvex::stock::forms {

using korvex::forms::interaction;

namespace {

// A typed Windows-style name ("c:\korvex\data\stock_...dbf", "\oldsys\...")
// goes through the path mapping; a path the file dialog gave is local.
std::filesystem::path localPath(const std::string& typed) {
    // c:\data\a.dbf has a backslash and c:a.dbf a colon at position 1, so both are mapped;
    // /data/a.dbf has neither and is used as typed.
    const bool windows =
        typed.find('\\') != std::string::npos || (typed.size() >= 2 && typed[1] == ':');
    return windows ? os::paths().map(typed) : std::filesystem::path(typed);
}

}  // namespace

frm_sto04::frm_sto04(QWidget* parent)
    : StockListingForm("frm_sto04", QStringLiteral("Listado de Stock Valorizado"),
                       StockListing::Detailed, "sto04", parent) {
    externo_ = new QCheckBox(this);
    externo_->setObjectName(QStringLiteral("externo"));
    archivo_ = new QLineEdit(this);
    archivo_->setObjectName(QStringLiteral("archivo"));
    archivo_->setEnabled(false);
    selecArchivo_ = new QPushButton(QStringLiteral("Selec.Archivo"), this);
    selecArchivo_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(externo_);
    row->addWidget(archivo_);
    row->addWidget(selecArchivo_);
    // Goes in just before the last existing row, so the base form's final row stays at the bottom;
    // at least one row must exist by now.
    fields()->insertRow(fields()->rowCount() - 1, row);
    connect(externo_, &QCheckBox::toggled, this, [this](bool on) {
        archivo_->setEnabled(on);
        selecArchivo_->setEnabled(on);
    });
    connect(selecArchivo_, &QPushButton::clicked, this, [this] { chooseFile(); });
}

void frm_sto04::chooseFile() {
    korvex::forms::guarded("frm_sto04.Selec.Archivo", [&] {
        std::optional<QString> file =
            interaction().openFile(QStringLiteral("Selec.Archivo"), QString(), QString());
        // A cancelled dialog empties the box, so the next listing takes the live stock and not the
        // file named before.
        archivo_->setText(file ? *file : QString());
    });
}

std::optional<StockListingForm::Listed> frm_sto04::openListed() {
    const std::string typed = archivo_->text().trimmed().toStdString();
    if (typed.empty()) {
        interaction().tell(QStringLiteral("Selecciono archivo local"), QString());
        return liveStock();
    }
    interaction().tell(QStringLiteral("Selecciones archivo externo"), QString());
    std::filesystem::path file;
    // Both steps are inside: the mapping can throw PathError and the opening TableError, and each
    // becomes a message instead of leaving this function.
    try {
        file = localPath(typed);
        // A shared opening without indexes: the chosen file is read, never written.
        return Listed{table::Table::open(file), false};
    } catch (const table::TableError& e) {
        tellNotListable("frm_sto04", typed,
                        e.code() == table::ErrorCode::NotFound    ? "no se encuentra"
                        : e.code() == table::ErrorCode::NotATable ? "no es una tabla"
                                                                  : e.what(),
                        static_cast<int>(e.code()));
    } catch (const os::PathError&) {
        tellNotListable("frm_sto04", typed, "no es un nombre de archivo valido", 10);
    }
    return std::nullopt;
}

}  // namespace korvex::stock::forms
