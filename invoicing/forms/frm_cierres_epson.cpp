/*
 * Offers four service commands for an Epson fiscal printer, one button each, and sends the chosen
 * one to the port named in the printer setup. The constructor reads that port once and builds the
 * buttons from a small table; each click goes through run(), which shows a busy text, executes the
 * command, reports the outcome and closes the form.
 */
#include "invoicing/forms/frm_cierres_epson.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/core/tables.h"
#include "fiscal/command_text.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"

namespace korvex::invoicing::forms {

using printing::Closing;

namespace {

const char* printingText(Closing c) {
    switch (c) {
        case Closing::X:
            return "IMPRIMIENDO CIERRE X...";
        case Closing::Z:
            return "IMPRIMIENDO CIERRE Z...";
        case Closing::Cancel:
            return "CANCELANDO EL COMPROBANTE ABIERTO...";
        case Closing::Drawer1:
            return "ABRIENDO EL CAJON 1...";
    }
    // Reached only by a value with no case above; the busy label then stays empty.
    return "";
}

}  // namespace

frm_cierres_epson::frm_cierres_epson(QWidget* parent) : QWidget(parent) {
    setObjectName("frm_cierres_epson");
    setWindowTitle(QStringLiteral("Cierres Fiscales - IMPRESORAS EPSON"));
    std::optional<engine::tables::PrinterSetup> row =
        engine::tables::readConffis(os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                    engine::tables::ConffisRow::First);
    // A missing setup row gives an empty port. The form still opens, and the commands are then run
    // with that empty port.
    port_ = row ? fiscal::trimmed(row->puerto) : std::string();

    korvex::forms::degrades(this);
    auto* layout = new QVBoxLayout(this);
    struct Button {
        const char* caption;
        const char* tooltip;
        const char* control;
        Closing closing;
    };
    const Button defs[] = {
        {"Cierre X", "Cierre X - Impresores Fiscales Epson", "Command1", Closing::X},
        {"Cierre Z", "Cierre Z - Impresores Fiscales Epson ", "Command2", Closing::Z},
        {"Cancela CPBT", "Cancela algun Comprobante Mal Cerrado", "Command3", Closing::Cancel},
        {"Cajon 1", "", "Command5", Closing::Drawer1},
    };
    // The bound is written out, so a new entry in defs needs it raised as well, along with room in
    // buttons_.
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(QString::fromUtf8(defs[i].caption), this);
        buttons_[i]->setObjectName(defs[i].control);
        if (*defs[i].tooltip)
            buttons_[i]->setToolTip(QString::fromUtf8(defs[i].tooltip));
        layout->addWidget(buttons_[i]);
        // The handler needs its own copy because defs is gone once the constructor returns. The
        // copied pointers stay valid since they point to string literals.
        const Button d = defs[i];
        connect(buttons_[i], &QPushButton::clicked, this, [this, d] { run(d.closing, d.control); });
    }
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar_->setObjectName("Command4");
    cerrar_->setToolTip(QStringLiteral("Cerrrar Formulario Cierre Fiscal Epson"));
    layout->addWidget(cerrar_);
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    printing_ = new QLabel(this);
    printing_->setObjectName("impresion");
    layout->addWidget(printing_);
}

void frm_cierres_epson::run(Closing c, const char* control) {
    const std::string where = std::string("frm_cierres_epson.") + control;
    // A refused start returns before close(), so the form stays open for another try.
    if (!PrintingScope::mayStart())
        return;
    {
        // The inner block ends the scope before close() is called, so the busy state is released
        // while the form and its label are still in use.
        PrintingScope busy(this, printing_, QString::fromUtf8(printingText(c)));
        korvex::forms::guarded(where, [&] {
            InteractionOperator op;
            printing::ServiceResult r = printing::runServiceCommand(
                {printerLoader(), &op, &errorLog(), where}, printing::kEpsonLibrary, port_,
                printing::closingCommand(c));
            // Only Accepted counts as success; any other status is shown as a warning built from
            // the result and the failure text for this command.
            if (r.status == printing::ServiceStatus::Accepted)
                korvex::forms::interaction().tell(
                    QString::fromStdString(printing::closingDoneText(c)),
                    korvex::forms::kInformacionDelSistema, korvex::forms::Icon::Information);
            else
                korvex::forms::interaction().tell(
                    QString::fromStdString(
                        printing::serviceFailedText(r, printing::closingFailedText(c))),
                    korvex::forms::kMensajeDelSistema, korvex::forms::Icon::Warning);
        });
    }
    // Stands outside the guarded call, so the form closes after a refused command as well as an
    // accepted one.
    close();
}

}  // namespace korvex::invoicing::forms
