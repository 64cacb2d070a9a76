/*
 * Installs an update package chosen by a typed label. procesar() is the whole path: it normalizes
 * the label, asks updateRoute() for the folders and the follow-up, checks the zip in \BASE, copies
 * it, unpacks it through unpack_ and then starts the import or merge the route names. A PR label
 * skips the package steps and goes straight to cambiaprecio(). The perfumery import and the
 * insurer merge start only when wroteInto() finds their files among those the unpacking reports.
 */
#include "shell/forms/frm_actprecios.h"

#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <cctype>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/case_fold.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "shell/core/error_log.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/frm_agrmut.h"
#include "shell/forms/interface.h"
#include "shell/forms/price_imports.h"

namespace korvex::shell::forms {

namespace {

using korvex::forms::Icon;
using korvex::forms::interaction;

constexpr const char* kDbf = "\\oldsys\\prg\\dbf";

// Whether this unpacking wrote `name` whole into `folder` itself.
bool wroteInto(const archive::ExtractResult& r, const std::string& folder,
               const std::string& name) {
    const std::string want = folder + "\\" + name;
    return std::any_of(r.extracted.begin(), r.extracted.end(),
                       [&](const std::string& p) { return os::equalNoCaseAscii(p, want); });
}

}  // namespace

std::optional<UpdateRoute> updateRoute(const std::string& labelText) {
    std::string label = labelText;
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    if (label.size() < 2)
        return std::nullopt;
    const std::string p = label.substr(0, 2);
    // Fields: prefix, lookInBase, copy folder, unpack folder, follow-up. The comparison is
    // case-sensitive, so the label must already be in upper case. PR leaves both folders empty
    // because procesar() returns before using them.
    static const UpdateRoute fixed[] = {
        {"PR", false, "", "", AfterUnpack::DrugImport},
        {"DD", true, kDbf, kDbf, AfterUnpack::PerfumeryImport},
        {"VA", true, kDbf, kDbf, AfterUnpack::InsurerMerge},
        {"OB", true, kDbf, kDbf, AfterUnpack::Nothing},
        {"LA", true, kDbf, kDbf, AfterUnpack::Nothing},
        {"AC", true, kDbf, kDbf, AfterUnpack::Nothing},
        {"MO", true, kDbf, kDbf, AfterUnpack::Nothing},
        {"EX", true, kDbf, kDbf, AfterUnpack::Nothing},
        {"AR", true, kDbf, kDbf, AfterUnpack::Nothing},
        {"AA", true, "\\oldsys\\prg", kDbf, AfterUnpack::Nothing},
        {"A1", true, "\\oldsys\\prg1", "\\oldsys\\prg1", AfterUnpack::Nothing},
        {"A2", true, "\\oldsys\\prg2", "\\oldsys\\prg2", AfterUnpack::Nothing},
        {"A3", true, "\\oldsys\\prg\\prg3", "\\oldsys\\prg3", AfterUnpack::Nothing},
    };
    for (const UpdateRoute& r : fixed) {
        if (r.prefix == p)
            return r;
    }
    // Numbered prefixes build their folder from the digit: T3 gives \oldsys\prg\term3 and F2 gives
    // \oldsys\prg\fiscal2, for both the copy and the unpacking. T9 or F4 falls through to nullopt.
    if ((p[0] == 'T' && p[1] >= '1' && p[1] <= '8') ||
        (p[0] == 'F' && p[1] >= '1' && p[1] <= '3')) {
        const std::string folder =
            std::string("\\oldsys\\prg\\") + (p[0] == 'T' ? "term" : "fiscal") + p[1];
        return UpdateRoute{p, true, folder, folder, AfterUnpack::Nothing};
    }
    return std::nullopt;
}

// The label is joined into a path under \BASE, so dots, slashes and blanks are refused. The empty
// test is needed because all_of accepts an empty range. The cast is needed because isalnum is
// undefined for negative char values, which the bytes of accented letters can be.
bool isPackageLabel(const std::string& label) {
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

frm_actprecios::frm_actprecios(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("A.B.M. Precios"));
    label_ = new QLineEdit(this);
    label_->setObjectName(QStringLiteral("etiqueta"));
    label_->setMaxLength(8);
    // Forced to upper case while typed.
    connect(label_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires for typing but not for setText, so this handler does not call itself.
        // setText moves the cursor to the end, hence the saved position: a letter inserted
        // mid-label leaves the cursor where it was.
        const int at = label_->cursorPosition();
        label_->setText(t.toUpper());
        label_->setCursorPosition(at);
    });
    procesar_ = new QPushButton(QStringLiteral("Procesar"), this);
    procesar_->setObjectName(QStringLiteral("Procesar"));
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar_->setObjectName(QStringLiteral("Cerrar"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label_, 0, 0, 1, 2);
    grid->addWidget(procesar_, 0, 2);
    grid->addWidget(cerrar_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Altas"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Modificaciones"), this), 1, 2, 1, 2);
    // Boxes 0 to 3 go under Altas and 4 to 7 under Modificaciones, from grid row 2 down: box 5
    // lands in row 3, column 2. They stay disabled until cambiaprecio() runs.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QLineEdit(this);
        boxes_[i]->setEnabled(false);
        grid->addWidget(boxes_[i], 2 + static_cast<int>(i % 4), i < 4 ? 0 : 2, 1, 2);
    }
    setTabOrder(label_, procesar_);
    setTabOrder(procesar_, cerrar_);
    QWidget* previous = cerrar_;
    for (QLineEdit* b : boxes_) {
        setTabOrder(previous, b);
        previous = b;
    }
    connect(procesar_, &QPushButton::clicked, this,
            [this] { korvex::forms::guarded("frm_actprecios.Procesar", [this] { procesar(); }); });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    // The default dialog has this form as its parent; setUnpack() replaces the whole step.
    unpack_ = [this](const QString& file, const QString& folder) {
        return zipxinterface(file, folder, this);
    };
    label_->setFocus();
}

void frm_actprecios::cambiaprecio() {
    for (QLineEdit* b : boxes_)
        b->setEnabled(true);
    QFont terminal = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    terminal.setPointSize(9);
    setFont(terminal);
    runDrugImport("frm_actprecios.cambiaprecio");
}

void frm_actprecios::procesar() {
    // Declared first so that it is destroyed last: each return below, and an exception too, closes
    // the form after the other locals are gone.
    struct CloseAfter {
        QWidget* w;
        ~CloseAfter() { w->close(); }
    } closeAfter{this};
    std::string label = label_->text().toUpper().toStdString();
    // updateRoute() trims only its own copy, and here the label also becomes the file name: "DD12
    // " must give DD12.zip.
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    std::optional<UpdateRoute> route = updateRoute(label);
    if (!route)
        return;
    if (!route->lookInBase) {
        cambiaprecio();
        return;
    }
    const std::string file = label + ".zip";
    const os::PathMapper& mapper = os::paths();
    std::error_code ec;
    // The label is tested first, so a bad one is not mapped to a path. With the error code passed,
    // is_regular_file returns false on a file system error instead of throwing, and the operator
    // gets the same message.
    if (!isPackageLabel(label) ||
        !std::filesystem::is_regular_file(mapper.map("\\BASE\\" + file), ec)) {
        interaction().tell(kMalEscrito, kMensajesDelSistemaUpdate);
        return;
    }
    const std::filesystem::path package = mapper.map("\\BASE\\" + file);
    // Tables left by an earlier package go before the unpacking, so they cannot be taken for this
    // one's. If one cannot be removed, the exception stops the installation before anything is
    // copied or unpacked.
    if (route->then == AfterUnpack::InsurerMerge) {
        for (const char* t : {"tmutual.dbf", "tplanes.dbf"}) {
            const std::filesystem::path old = mapper.map(route->unpackFolder + "\\" + t);
            std::string error;
            if (std::filesystem::exists(old, ec) && !os::removeFile(old, &error))
                throw std::runtime_error(old.string() + ": " + error);
        }
    }
    // The copy is never read: a failed one is told and the unpacking goes on.
    {
        std::string error;
        const std::filesystem::path folder = mapper.map(route->copyFolder);
        std::filesystem::create_directories(folder, ec);
        if (!os::copyFile(package, mapper.map(route->copyFolder + "\\" + file), &error)) {
            logSkippedWrite("frm_actprecios.Procesar", kSystemErrorBase,
                            "copia de " + file + ": " + error);
            interaction().tell(
                QStringLiteral("No se pudo copiar el paquete %1 en %2")
                    .arg(QString::fromStdString(file), QString::fromStdString(route->copyFolder)),
                kMensajesDelSistemaUpdate, Icon::Warning);
        }
    }
    const archive::ExtractResult unpacked =
        unpack_(QString::fromStdString(file), QString::fromStdString(route->unpackFolder));
    switch (route->then) {
        case AfterUnpack::PerfumeryImport:
            // Only a list this package brought whole: a stale one stays unread.
            if (!wroteInto(unpacked, route->unpackFolder, "perfu.txt")) {
                interaction().tell(
                    QStringLiteral("El paquete %1 no trajo perfu.txt: no se importa la lista")
                        .arg(QString::fromStdString(file)),
                    kMensajesDelSistemaUpdate, Icon::Warning);
                return;
            }
            runPerfumeryImport("frm_actprecios.sto20dds");
            return;
        case AfterUnpack::InsurerMerge: {
            QStringList missing;
            // The merge needs both tables. If neither came, the message reads "no trajo
            // tmutual.dbf ni tplanes.dbf".
            for (const char* t : {"tmutual.dbf", "tplanes.dbf"}) {
                if (!wroteInto(unpacked, route->unpackFolder, t))
                    missing << QString::fromLatin1(t);
            }
            if (!missing.isEmpty()) {
                interaction().tell(
                    QStringLiteral("El paquete %1 no trajo %2: no se agrega la mutual")
                        .arg(QString::fromStdString(file), missing.join(QStringLiteral(" ni "))),
                    kMensajesDelSistemaUpdate, Icon::Warning);
                return;
            }
            // The merge form stays on screen after this form closes.
            auto* merge =
                new frm_agrmut(QString::fromStdString(route->unpackFolder), parentWidget());
            // Its parent is this form's parent, not this form, so it does not depend on this one's
            // lifetime; it deletes itself when closed.
            merge->setAttribute(Qt::WA_DeleteOnClose);
            merge->setObjectName(QStringLiteral("frm_agrmut"));
            merge->show();
            return;
        }
        case AfterUnpack::DrugImport:
        case AfterUnpack::Nothing:
            return;
    }
}

}  // namespace korvex::shell::forms
