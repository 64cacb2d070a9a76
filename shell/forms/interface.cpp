/*
 * A modal dialog that unpacks and builds zip files through the zip_ object, with a page for each
 * task and one for options. Signals carry the paths, the comment and the working options into zip_
 * as they change, while the two file lists are handed over only when compression starts.
 * zipxinterface is the entry for callers: it fills in source and destination, runs the dialog and
 * returns the result of the extraction. Unpacking closes the dialog whatever its outcome, and
 * unpacked_ tells the caller whether there is a result to read.
 */
#include "shell/forms/interface.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "shell/core/error_log.h"
#include "shell/core/folders.h"
#include "shell/core/legacy_env.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::shell::forms {

namespace {

using korvex::forms::Icon;
using korvex::forms::interaction;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Stop and Error share the critical icon. The return after the switch covers None and would also
// cover a value outside the enumeration.
Icon iconOf(ZipMessage::Icon i) {
    switch (i) {
        case ZipMessage::Icon::Warning:
            return Icon::Warning;
        case ZipMessage::Icon::Stop:
        case ZipMessage::Icon::Error:
            return Icon::Critical;
        case ZipMessage::Icon::None:
            break;
    }
    return Icon::None;
}

void showMessage(const ZipMessage& m) {
    korvex::forms::MessageBox box{q(m.title), q(m.text), iconOf(m.icon)};
    if (m.closeAfterMs > 0)
        interaction().timedMessage(box, m.closeAfterMs);
    else
        interaction().message(box);
}

// A path the pickers give (local) as the system names it.
QString systemPath(const QString& local) {
    // A path with no equivalent in the system's naming is kept as the picker gave it, so the
    // caller gets a usable text either way.
    std::optional<std::string> w = windowsPathOf(local.toStdString(), os::paths());
    return w ? q(*w) : local;
}

}  // namespace

interface::interface(QWidget* parent) : QDialog(parent), zip_(os::paths()) {
    setWindowTitle(QStringLiteral("Gestor de respaldo en Zip"));
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    // zip_ has no windows of its own: it speaks through these two functions, so they are set
    // before any button can start work.
    zip_.tell = showMessage;
    // No is passed as the preset answer, so replacing a file takes a deliberate choice.
    zip_.askOverwrite = [](const std::string& path) {
        return interaction().askYesNo(QStringLiteral("¿Reemplaza el archivo %1?").arg(q(path)),
                                      korvex::forms::kMensajeDelSistema, korvex::forms::Answer::No);
    };

    pages_ = new QTabWidget(this);
    // The page functions also create the line edits, lists and combo boxes held as members, so
    // they must run before anything uses those pointers.
    pages_->addTab(compresionPage(), QStringLiteral("Compresión"));
    pages_->addTab(descompresionPage(), QStringLiteral("Descompresión"));
    pages_->addTab(opcionesPage(), QStringLiteral("Opciones"));
    // Index 1 is the unpacking page and depends on the order of the addTab calls above.
    pages_->setCurrentIndex(1);

    comprimir_ = new QPushButton(QStringLiteral("Comprimir"), this);
    descomprimir_ = new QPushButton(QStringLiteral("Descomprimir"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    comprimir_->setObjectName(QStringLiteral("Comprimir"));
    descomprimir_->setObjectName(QStringLiteral("Descomprimir"));
    cerrar_->setObjectName(QStringLiteral("Cerrar"));
    // The dialog opens for unpacking only, so these two buttons are hidden and Descomprimir
    // answers the Enter key. Escape still rejects the dialog without unpacking.
    comprimir_->hide();
    cerrar_->hide();
    descomprimir_->setDefault(true);
    connect(descomprimir_, &QPushButton::clicked, this, [this] {
        korvex::forms::guarded("interface.Descomprimir", [this] { descomprimir(); });
    });
    connect(comprimir_, &QPushButton::clicked, this,
            [this] { korvex::forms::guarded("interface.Comprimir", [this] { comprimir(); }); });
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(comprimir_);
    buttons->addWidget(descomprimir_);
    buttons->addWidget(cerrar_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
}

// The page is created without a parent; addTab takes ownership of it.
QWidget* interface::descompresionPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    origen_ = new QLineEdit(page);
    origen_->setObjectName(QStringLiteral("Origen"));
    origenPick_ = new QPushButton(QStringLiteral("..."), page);
    destino_ = new QLineEdit(page);
    destino_->setObjectName(QStringLiteral("Destino"));
    // The caller sets the destination and the user cannot change it: the box is read-only and
    // disabled, and setControlsEnabled leaves it out when it enables the rest.
    destino_->setReadOnly(true);
    destino_->setEnabled(false);
    auto* destinoPick = new QPushButton(QStringLiteral("..."), page);  // changes nothing
    password_ = new QLineEdit(page);
    password_->setEchoMode(QLineEdit::Password);
    auto* showPassword = new QCheckBox(QStringLiteral("Mostrar contraseña"), page);
    grid->addWidget(new QLabel(QStringLiteral("Origen"), page), 0, 0);
    grid->addWidget(origen_, 0, 1);
    grid->addWidget(origenPick_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Destino"), page), 1, 0);
    grid->addWidget(destino_, 1, 1);
    grid->addWidget(destinoPick, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Contraseña"), page), 2, 0);
    grid->addWidget(password_, 2, 1);
    grid->addWidget(showPassword, 3, 1);
    // textChanged fires for setText as well as for typing. zipxinterface relies on this: the texts
    // it puts in the boxes reach zip_ through these two connections.
    connect(origen_, &QLineEdit::textChanged, this,
            [this](const QString& t) { zip_.ArchivoZip = t.toStdString(); });
    connect(destino_, &QLineEdit::textChanged, this,
            [this](const QString& t) { zip_.DirectorioDestino = t.trimmed().toStdString(); });
    // The picked path is converted and put in lower case before it is shown, and the box's own
    // signal then passes it to zip_. A cancelled pick therefore clears ArchivoZip too, and
    // descomprimir will refuse to start.
    connect(origenPick_, &QPushButton::clicked, this, [this] {
        std::optional<QString> file = interaction().openFile(
            QStringLiteral("Archivo zip"), QString(), QStringLiteral("*.zip *.ZIP"));
        // Cancelled: an empty path, as the picker gives it.
        origen_->setText(file ? systemPath(*file).toLower() : QString());
    });
    connect(showPassword, &QCheckBox::toggled, password_, [this](bool on) {
        password_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    return page;
}

QWidget* interface::opcionesPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    metodo_ = new QComboBox(page);
    metodo_->addItems({QStringLiteral("La mejor"), QStringLiteral("Normal"),
                       QStringLiteral("Minima"), QStringLiteral("Ninguna")});
    // Selected before the signal is connected, so zip_.Compresion keeps the value zip_ was built
    // with until the user picks another method.
    metodo_->setCurrentIndex(1);
    connect(metodo_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // The choice is recognised by its text, so these strings must stay equal to the items
        // above. "Minima" gives 1, for example, and "Normal" falls through to the final 2.
        zip_.Compresion = t == QStringLiteral("La mejor")  ? 3
                          : t == QStringLiteral("Minima")  ? 1
                          : t == QStringLiteral("Ninguna") ? 0
                                                           : 2;
    });
    // The starting state is set before the connection, so it is not sent to zip_; only a later
    // toggle is. Boxes given an empty function pass nothing on at all.
    auto check = [&](const QString& text, bool on, bool readOnly,
                     const std::function<void(bool)>& set) {
        auto* box = new QCheckBox(text, page);
        box->setChecked(on);
        if (readOnly)
            box->setEnabled(false);
        connect(box, &QCheckBox::toggled, this, set);
        return box;
    };
    sobrescribir_ = new QComboBox(page);
    sobrescribir_->addItems({QStringLiteral("Preguntar antes"),
                             QStringLiteral("Siempre sobrescribir"),
                             QStringLiteral("Nunca sobrescribir")});
    sobrescribir_->setCurrentIndex(1);
    // Whatever is chosen, the dialog replaces files (mode 11).
    connect(sobrescribir_, &QComboBox::currentIndexChanged, this,
            [this](int) { zip_.Sobrescribir = 11; });
    // A label is added at row and its combo box at row++, which puts both on one line before
    // moving down. The check boxes span both columns.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Método de Compresión"), page), row, 0);
    grid->addWidget(metodo_, row++, 1);
    grid->addWidget(check(QStringLiteral("Incluir subdirectorio"), true, false,
                          [this](bool on) { zip_.Subdirectorios = on; }),
                    row++, 0, 1, 2);
    grid->addWidget(check(QStringLiteral("Incluir directorios"), false, true, [](bool) {}), row++,
                    0, 1, 2);
    grid->addWidget(check(QStringLiteral("Incluir directorios vacios"), false, true, [](bool) {}),
                    row++, 0, 1, 2);
    grid->addWidget(check(QStringLiteral("Restaurar estructura"), true, false,
                          [this](bool on) { zip_.RestaurarEstructura = on ? 1 : 0; }),
                    row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sobrescribir archivos"), page), row, 0);
    grid->addWidget(sobrescribir_, row++, 1);
    grid->addWidget(check(QStringLiteral("Incluir Archivos ocultos "), false, false,
                          [this](bool on) { zip_.IncluirArchivosOcultos = on ? 1 : 0; }),
                    row++, 0, 1, 2);
    grid->addWidget(check(QStringLiteral("Incluir Archivos Solo-Lectura"), false, false,
                          [this](bool on) { zip_.IncluirArchivosSoloLectura = on ? 1 : 0; }),
                    row++, 0, 1, 2);
    grid->addWidget(check(QStringLiteral("Incluir Archivos del sistema"), false, false,
                          [this](bool on) { zip_.IncluirArchivosDelSistema = on ? 1 : 0; }),
                    row++, 0, 1, 2);
    return page;
}

// Builds one titled list with its four buttons and stores the list in the caller's pointer, so the
// include and exclude lists share this code but work on separate members.
QWidget* interface::listBox(const QString& title, QListWidget*& list) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(title, box));
    list = new QListWidget(box);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(list);
    auto* file = new QPushButton(QStringLiteral("Agregar Archivo"), box);
    auto* folder = new QPushButton(QStringLiteral("Agregar Carpeta"), box);
    auto* remove = new QPushButton(QStringLiteral("Quitar"), box);
    auto* clear = new QPushButton(QStringLiteral("Limpiar"), box);
    for (QPushButton* b : {file, folder, remove, clear})
        layout->addWidget(b);
    // The slots capture this copy of the pointer, so they do not depend on the reference parameter
    // after the function has returned.
    QListWidget* target = list;
    connect(file, &QPushButton::clicked, this, [target] {
        if (std::optional<QString> f =
                interaction().openFile(QStringLiteral("Agregar Archivo"), {}, QStringLiteral("*")))
            target->addItem(systemPath(*f));
    });
    // A folder is added as a file pattern, not as a bare path. C:\DATOS is offered as C:\DATOS\*.*
    // and the user may edit it before it enters the list; cancelling either question adds nothing.
    connect(folder, &QPushButton::clicked, this, [target] {
        std::optional<QString> d =
            interaction().chooseFolder(QStringLiteral("Agregar Carpeta"), {});
        if (!d)
            return;
        QString base = systemPath(*d);
        // The root of a drive, such as C:\, already ends in a backslash, and a second one must not
        // be added.
        if (!base.endsWith(QLatin1Char('\\')))
            base += QLatin1Char('\\');
        if (std::optional<QString> filter = interaction().inputText(
                QStringLiteral("Filtro de archivos"),
                QStringLiteral("Agregar archivos que contengan"), base + QStringLiteral("*.*")))
            target->addItem(*filter);
    });
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returns a separate
    // list of pointers, so the loop is not disturbed by the removals.
    connect(remove, &QPushButton::clicked, this, [target] { qDeleteAll(target->selectedItems()); });
    connect(clear, &QPushButton::clicked, target, &QListWidget::clear);
    return box;
}

QWidget* interface::compresionPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    zipDestino_ = new QLineEdit(page);
    auto* destinoPick = new QPushButton(QStringLiteral("..."), page);
    comentario_ = new QLineEdit(page);
    auto* comentarioPick = new QPushButton(QStringLiteral("..."), page);
    auto* password = new QLineEdit(page);
    password->setEchoMode(QLineEdit::Password);
    auto* showPassword = new QCheckBox(QStringLiteral("Mostrar contraseña"), page);
    grid->addWidget(new QLabel(QStringLiteral("Destino"), page), 0, 0);
    grid->addWidget(zipDestino_, 0, 1);
    grid->addWidget(destinoPick, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Comentario"), page), 1, 0);
    grid->addWidget(comentario_, 1, 1);
    grid->addWidget(comentarioPick, 1, 2);
    auto* lists = new QHBoxLayout;
    lists->addWidget(listBox(QStringLiteral("Archivos a Incluir"), incluir_));
    lists->addWidget(listBox(QStringLiteral("Archivos a Excluir"), excluir_));
    grid->addLayout(lists, 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Contraseña"), page), 3, 0);
    grid->addWidget(password, 3, 1);
    grid->addWidget(showPassword, 4, 1);
    // Copied when the user leaves the box or presses Enter, not at each keystroke.
    connect(zipDestino_, &QLineEdit::editingFinished, this,
            [this] { zip_.ArchivoZip = zipDestino_->text().trimmed().toStdString(); });
    connect(destinoPick, &QPushButton::clicked, this, [this] {
        if (std::optional<QString> f = interaction().saveFile(QStringLiteral("Archivo zip a crear"),
                                                              {}, QStringLiteral("*.zip")))
            zipDestino_->setText(systemPath(*f));
        // setText does not emit editingFinished, so the picked path has to be copied here by hand.
        // After a cancelled pick this only stores the text already in the box.
        zip_.ArchivoZip = zipDestino_->text().trimmed().toStdString();
    });
    connect(comentario_, &QLineEdit::textChanged, this,
            [this](const QString& t) { zip_.Comentario = t.toStdString(); });
    connect(comentarioPick, &QPushButton::clicked, this, [this] {
        std::optional<QString> f =
            interaction().openFile(QStringLiteral("Comentario"), {}, QStringLiteral("*.txt"));
        if (!f)
            return;
        // The file is opened by the local path from the picker, without systemPath, since it is
        // read here and not by zip_.
        QFile file(*f);
        if (!file.open(QIODevice::ReadOnly)) {
            interaction().tell(QStringLiteral("No se puede cargar el archivo"),
                               QStringLiteral("Error al cargar"), Icon::Critical);
            return;
        }
        // The bytes are decoded in the system's local encoding, then trimmed and put in lower
        // case. A file holding only blanks therefore counts as empty below, and the comment
        // already typed stays as it was.
        const QString text = QString::fromLocal8Bit(file.readAll()).trimmed().toLower();
        if (text.isEmpty()) {
            interaction().tell(QStringLiteral("El archivo esta en vacio"),
                               QStringLiteral("Archivo vacio"), Icon::Warning);
            return;
        }
        // The text reaches zip_.Comentario through the textChanged connection above.
        comentario_->setText(text);
    });
    connect(showPassword, &QCheckBox::toggled, password, [password](bool on) {
        password->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    return page;
}

// findChildren descends through all levels, so the pages, their controls and the buttons are
// switched together.
void interface::setControlsEnabled(bool on) {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w != destino_)
            w->setEnabled(on);
    }
}

void interface::descomprimir() {
    // Its destructor closes the dialog on every way out, including the early return for a missing
    // source and an exception. It is declared before Enable, so it is destroyed after it: the
    // controls come back first and then the dialog is accepted.
    struct CloseAfter {
        QDialog* d;
        ~CloseAfter() { d->accept(); }
    } closeAfter{this};
    // A source of blanks only counts as missing. unpacked_ stays false on this path, so
    // zipxinterface returns an empty result.
    if (origen_->text().trimmed().isEmpty()) {
        interaction().timedMessage(
            {QStringLiteral("Archivo?"), QStringLiteral("No ha definido ningun archivo Zip"),
             Icon::Critical},
            3600);
        return;
    }
    // Disabled before the first message and the extraction, so that a second click cannot start
    // another run while this one is busy.
    setControlsEnabled(false);
    struct Enable {
        interface* d;
        ~Enable() { d->setControlsEnabled(true); }
    } enable{this};
    interaction().tell(QStringLiteral("A continuación se inicia el proceso de descompresión, esta "
                                      "tarea puede tardar varios minutos"),
                       QStringLiteral("Inicio"));
    const int count = zip_.descomprimir();
    // Set only once the extraction has returned. If it throws, the flag stays false and the caller
    // gets an empty result, not a partial one.
    unpacked_ = true;
    const os::DateTime now = os::clock().now();
    QString text = QStringLiteral("TERMINADO ") +
                   q(LegacyEnvironment::formatDate(now.yyyymmdd()) + " " + now.hhmmss()) +
                   QStringLiteral("\nProcesados ") + QString::number(count) +
                   QStringLiteral(" archivos");
    // A refused entry gets a line in the closing message and an entry in the log; the detail, when
    // there is one, goes to the log only.
    for (const archive::Refused& r : zip_.lastExtract().refused) {
        text += QStringLiteral("\nRechazado ") + q(r.entry) + QStringLiteral(": ") +
                q(std::string(archive::refusalText(r.reason)));
        logSkippedWrite("zipxinterface", kOtherErrorNumber,
                        r.entry + ": " + std::string(archive::refusalText(r.reason)) +
                            (r.detail.empty() ? "" : " (" + r.detail + ")"));
    }
    // Tested apart from the count, so a file that could not be read adds its line below
    // "Procesados". The user sees a fixed sentence and the log receives the actual problem text.
    if (!zip_.problem().empty()) {
        text += QStringLiteral("\nEl archivo zip no se pudo leer");
        logSkippedWrite("zipxinterface", kOtherErrorNumber, zip_.problem());
    }
    interaction().tell(text, QStringLiteral("Terminado"));
}

void interface::comprimir() {
    // The lists are emptied first, so pressing the button again does not add the same lines twice.
    zip_.ArchivosIncluir.clear();
    zip_.ArchivosExcluir.clear();
    // "+" marks a line to include and "-" one to exclude; lines are passed on in the order the
    // lists show them.
    for (int i = 0; i < incluir_->count(); ++i)
        zip_.agregar(incluir_->item(i)->text().toStdString(), "+");
    for (int i = 0; i < excluir_->count(); ++i)
        zip_.agregar(excluir_->item(i)->text().toStdString(), "-");
    // Unlike descomprimir, this leaves the dialog open and builds no closing message of its own.
    zip_.comprimir();
}

archive::ExtractResult zipxinterface(const QString& packageFile, const QString& folder,
                                     QWidget* parent) {
    interface dialog(parent);
    // packageFile is a name inside \BASE\, not a full path: datos.zip becomes \BASE\datos.zip. It
    // goes in through the box so that zip_ receives it as if typed.
    dialog.origen()->setText(QStringLiteral("\\BASE\\") + packageFile);
    dialog.destino()->setText(folder.trimmed());
    dialog.exec();
    // Covers a dialog that was cancelled as well as one that closed without unpacking; the caller
    // cannot tell these apart from the empty result.
    if (!dialog.unpacked())
        return {};
    // Returned by value, because zip_ is destroyed together with the local dialog.
    return dialog.zipObject().lastExtract();
}

}  // namespace korvex::shell::forms
