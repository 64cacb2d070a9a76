/*
 * Edits the folder path kept in the first row of the data-folder map. The constructor opens the
 * map and loads that row; pickFolder() turns a chosen folder into a Windows-style path and takes
 * it only if the table can store it; accept() writes it and closes the form. path_ carries the
 * value between them, in UTF-8 and with its own case, while the Camino box shows it in upper case.
 * The map stays open in map_ for the life of the form.
 */
#include "shell/forms/frm_asignobases.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/value.h"
#include "shell/core/data_folder_map.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::shell::forms {

using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;

namespace {

const QString kMensajes = korvex::forms::kMensajesDelSistemaMixedCase;

QLineEdit* readOnlyBox(QWidget* parent, int maxLength) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setMaxLength(maxLength);
    box->setFocusPolicy(Qt::NoFocus);  // the text cursor stays hidden
    return box;
}

// A write that did not happen is logged and told.
void tellSkipped(const QString& text, long number, const std::string& logged) {
    // The text logSkippedWrite returns, when not empty, is added to the message after a blank
    // line, so one box tells both.
    QString problem = logSkippedWrite("frm_asignobases.Aceptar", number, logged);
    interaction().tell(problem.isEmpty() ? text : text + QStringLiteral("\n\n") + problem,
                       kMensajes, Icon::Warning);
}

QString shown(const std::string& utf8) {
    return QString::fromStdString(utf8).toUpper();
}

}  // namespace

// Customizing the window with only the title hint leaves out the system close button, so Cerrar is
// the visible way to leave without writing.
frm_asignobases::frm_asignobases(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Unidad de Asignacion de Bases"));
    korvex::forms::degrades(this);
    // Opened before the boxes are built because the length limit of Camino comes from the open
    // table.
    map_.emplace(table::Table::open(dataFolderMapFile(os::paths())));
    const int width = pathWidth(*map_);

    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    nivel_ = readOnlyBox(this, 2);
    unidad_ = readOnlyBox(this, 2);
    camino_ = readOnlyBox(this, width);
    nivel_->setObjectName(QStringLiteral("Text1"));
    unidad_->setObjectName(QStringLiteral("Text2"));
    camino_->setObjectName(QStringLiteral("Text3"));
    elegir_ = new QPushButton(QStringLiteral("..."), this);
    boxes->addWidget(new QLabel(QStringLiteral("Nivel "), this), 0, 0);
    boxes->addWidget(nivel_, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Unidad"), this), 1, 0);
    boxes->addWidget(unidad_, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Camino"), this), 2, 0);
    boxes->addWidget(camino_, 2, 1);
    boxes->addWidget(elegir_, 2, 2);
    layout->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch(1);
    buttons->addWidget(aceptar_);
    buttons->addWidget(cerrar_);
    layout->addLayout(buttons);

    // A map with no rows leaves the boxes and path_ empty. A blank ITEM shows as an empty Nivel,
    // not as a number. A PATH of C:\Datos followed by blanks gives C:\Datos in path_ and C:\DATOS
    // in the box.
    if (map_->first()) {
        if (!map_->isBlank("ITEM"))
            nivel_->setText(QString::number(map_->getDecimal("ITEM").toInt64()));
        unidad_->setText(shown(os::cp1252ToUtf8(table::trim(map_->getString("UNIDAD")))));
        path_ = os::cp1252ToUtf8(table::trim(map_->getString("PATH")));
        camino_->setText(shown(path_));
    }

    connect(elegir_, &QPushButton::clicked, this,
            [this] { guarded("frm_asignobases.Command3", [this] { pickFolder(); }); });
    connect(aceptar_, &QPushButton::clicked, this,
            [this] { guarded("frm_asignobases.Aceptar", [this] { accept(); }); });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
}

void frm_asignobases::pickFolder() {
    QString start;
    if (!path_.empty()) {
        try {
            start = QString::fromStdString(os::paths().map(path_).string());
        } catch (const os::PathError&) {
            // a stored path that maps nowhere: the picker starts where it likes
        }
    }
    std::optional<QString> chosen = interaction().chooseFolder(QStringLiteral("Camino"), start);
    if (!chosen)
        return;
    std::optional<std::string> windows =
        windowsPathOf(std::filesystem::path(chosen->toStdString()), os::paths());
    if (!windows) {
        interaction().tell(kPathOutside.arg(*chosen), kMensajes, Icon::Warning);
        return;
    }
    const int width = pathWidth(*map_);
    std::string bytes = os::utf8ToCp1252(*windows);
    // The round trip finds characters that cp1252 lacks: if one was replaced or lost, the text
    // that comes back differs from the original.
    if (os::cp1252ToUtf8(bytes) != *windows) {
        interaction().tell(kPathNotStorable.arg(*chosen), kMensajes, Icon::Warning);
        return;
    }
    // Measured in cp1252 bytes, as stored: an ñ counts as one here though it takes two in UTF-8. A
    // path of exactly the allowed width passes.
    if (static_cast<int>(bytes.size()) > width) {
        interaction().tell(kPathTooLong.arg(width).arg(QString::fromStdString(*windows)), kMensajes,
                           Icon::Warning);
        return;
    }
    // Reached only when the checks above pass, so a refused or cancelled choice keeps the former
    // pending folder.
    path_ = *windows;
    camino_->setText(shown(path_));
}

void frm_asignobases::accept() {
    // The form closes whatever the outcome, as it always did; the operator
    // is told when nothing was written.
    struct CloseAfter {
        QWidget* w;
        ~CloseAfter() { w->close(); }
    } closeAfter{this};
    // Each outcome is told before closeAfter closes the form. Refused means the lock was not
    // obtained and NoRow that the map has no row to write; both are logged with the folder that
    // was not saved.
    switch (writeFirstRowPath(*map_, path_, korvex::forms::lockPrompt(kMapLockRetry, kMensajes))) {
        case MapWrite::Written:
            interaction().tell(kMapUpdated, kMensajes);
            break;
        case MapWrite::Refused:
            tellSkipped(
                kMapNotWritten, static_cast<long>(table::ErrorCode::Locked),
                "MAPPATH.DBF locked elsewhere: the data folder " + path_ + " was not written");
            break;
        case MapWrite::NoRow:
            tellSkipped(kMapHasNoRow, static_cast<long>(table::ErrorCode::NotFound),
                        "MAPPATH.DBF has no row: the data folder " + path_ + " was not written");
            break;
    }
}

}  // namespace korvex::shell::forms
