/*
 * Collects a date range and a period, hands them with the site's tax number and five file paths to
 * the core's generar, and turns the outcome it returns into one message. The window keeps no table
 * open in a member and no result between runs; paths are resolved again at each use. Its
 * constructor also calls crenta1 on the work table's path, before any run.
 */
#include "purchasing/forms/frm_prorenta.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "purchasing/core/withholding_return.h"
#include "purchasing/forms/purchasing_services.h"

namespace korvex::purchasing::forms {

using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;

namespace {

const QString kTitle = korvex::forms::kMensajesDelSistemaMixedCase;
constexpr const char* kReturnFile = "\\oldsys\\DDJJRENT.TXT";

// Filled by position: the order must follow the fields of ReturnFiles, and a swap of two table
// paths would still compile.
ReturnFiles returnFiles() {
    return {legacyTable("CTAPRO"), legacyTable("PROVE"), legacyTable("TRENTAS"),
            legacyTable("renta1"), os::paths().map(kReturnFile)};
}

}  // namespace

// Qt::Window makes this a window of its own even with a parent, which still owns it.
// WA_DeleteOnClose is not set here, so "Salir" hides the window and leaves the object alive.
frm_prorenta::frm_prorenta(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frm_prorenta"));
    setWindowTitle(QStringLiteral("DDJJ - RENTAS"));
    korvex::forms::degrades(this);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    dates_ = new korvex::forms::fed_feh(this);
    fields->addRow(dates_);
    periodo_ = new korvex::forms::TextBox(this);
    periodo_->setObjectName(QStringLiteral("periodo"));
    // Limits the length only; a shorter or empty period goes to the core as typed.
    periodo_->setMaxLength(8);
    fields->addRow(QStringLiteral("Periodo"), periodo_);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    generar_ = new QPushButton(QStringLiteral("Generar"), this);
    configuracion_ = new QPushButton(QStringLiteral("Configuracion"), this);
    salir_ = new QPushButton(QStringLiteral("Salir"), this);
    buttons->addWidget(generar_);
    buttons->addWidget(configuracion_);
    buttons->addStretch();
    buttons->addWidget(salir_);
    layout->addLayout(buttons);
    connect(generar_, &QPushButton::clicked, this,
            [this] { guarded("frm_prorenta.Generar", [this] { run(); }); });
    connect(salir_, &QPushButton::clicked, this, &QWidget::close);
    // "Configuracion" has no action: the tax number is a setting.

    try {
        // Only the held-exclusively error is swallowed. Any other table error leaves the
        // constructor, so the window does not come into being.
        crenta1(returnFiles().renta1);
    } catch (const table::TableError& e) {
        // Another station is generating: each run starts from an empty
        // RENTA1 anyway.
        if (e.code() != table::ErrorCode::HeldExclusively)
            throw;
    }
}

void frm_prorenta::run() {
    // Takes up dates still being typed, which the reads just below would otherwise miss.
    dates_->Text1()->commit();
    dates_->Text2()->commit();
    ReturnInputs in{dates_->Text1()->date().yyyymmdd, dates_->Text2()->date().yyyymmdd,
                    stored(periodo_->text()), siteCuit()};
    // Qualified because the class has its own generar(), which returns the button and would hide
    // the core's function.
    const ReturnRun r = purchasing::generar(returnFiles(), in);
    // There is no default case: an outcome added later would end the run without a message until
    // it gets its own case here.
    switch (r.outcome) {
        case ReturnRun::Outcome::Written:
            interaction().tell(QStringLiteral("Pasaje Concluido"), kTitle, Icon::Information);
            return;
        case ReturnRun::Outcome::BadCuit:
            interaction().tell(QStringLiteral("EL C.U.I.T. DE LA FARMACIA (%1) DEBE TENER 11 "
                                              "DIGITOS: NO SE GENERO EL ARCHIVO")
                                   .arg(QString::fromStdString(in.cuit.value)),
                               kTitle, Icon::Warning);
            return;
        // Every problem gets its own line under the heading, so all the vouchers to correct are
        // seen in one go. Type FAC, point 0001 and number 57 give "FAC 0001 57: " and then the
        // reason.
        case ReturnRun::Outcome::BadVouchers: {
            QString text = QStringLiteral(
                "NO SE GENERO EL ARCHIVO: ESTOS COMPROBANTES NO PUEDEN INFORMARSE\n");
            for (const ReturnProblem& p : r.problems)
                text += QStringLiteral("\n%1 %2 %3: %4")
                            .arg(shown(p.tipo), shown(p.point))
                            .arg(p.number)
                            .arg(QString::fromStdString(p.reason));
            interaction().tell(text, kTitle, Icon::Warning);
            return;
        }
        // The plain text and the technical detail travel as separate arguments, with r.error in
        // the second.
        case ReturnRun::Outcome::Busy:
            tellSkipped("frm_prorenta.Generar",
                        QStringLiteral("OTRA TERMINAL ESTA GENERANDO EL ARCHIVO DE RENTAS: NO SE "
                                       "GENERO EL ARCHIVO"),
                        "RENTA1/TRENTAS held elsewhere: " + r.error);
            return;
        // Passes IoError explicitly, while the busy case above relies on the default code of
        // tellSkipped.
        case ReturnRun::Outcome::FileFailed:
            tellSkipped("frm_prorenta.Generar",
                        QStringLiteral("NO SE PUDO GRABAR EL ARCHIVO DDJJRENT.TXT: QUEDA EL "
                                       "ANTERIOR"),
                        r.error, table::ErrorCode::IoError);
            return;
    }
}

}  // namespace korvex::purchasing::forms
