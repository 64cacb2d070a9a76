/*
 * Asks for a first and last closing number and a printer letter, and has the printer print its
 * fiscal memory for that range. The constructor keeps the port and ties the bar's second command
 * to run(), which builds the report, passes it to printMemoryReport and closes the form.
 */
#include "invoicing/forms/frm_se409.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "engine/core/tables.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/paths.h"

namespace korvex::invoicing::forms {

namespace {

// A whole number from 0 to 99999999, starting at 0. The parent owns the box.
QDoubleSpinBox* closingBox(QWidget* parent, const char* name) {
    auto* b = new QDoubleSpinBox(parent);
    b->setObjectName(name);
    b->setDecimals(0);
    b->setRange(0, 99999999);
    b->setValue(0);
    return b;
}

}  // namespace

frm_se409::frm_se409(QWidget* parent) : QWidget(parent) {
    setObjectName("frm_se409");
    setWindowTitle(QStringLiteral("Reporte Memoria Fiscal por Z"));
    // A missing conffis row leaves the port empty and does not keep the form from opening.
    std::optional<engine::tables::PrinterSetup> row =
        engine::tables::readConffis(os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                    engine::tables::ConffisRow::First);
    port_ = row ? fiscal::trimmed(row->puerto) : std::string();

    korvex::forms::degrades(this);
    auto* layout = new QFormLayout(this);
    desde_ = closingBox(this, "desde");
    hasta_ = closingBox(this, "hasta");
    letra_ = new QLineEdit(this);
    letra_->setObjectName("letra");
    letra_->setMaxLength(1);
    // Capitals are written back with setText, which does not fire textEdited, so the slot does not
    // call itself.
    connect(letra_, &QLineEdit::textEdited, letra_,
            [this](const QString& t) { letra_->setText(t.toUpper()); });
    layout->addRow(QStringLiteral("Desde Z"), desde_);
    layout->addRow(QStringLiteral("Hasta Z"), hasta_);
    layout->addRow(QStringLiteral("<E>pson / <H>asar"), letra_);
    bar_ = new korvex::forms::KorvexBar(this);
    layout->addRow(bar_);
    bar_->setCommand2Action([this] { run(); });
    printing_ = new QLabel(this);
    printing_->setObjectName("impresion");
    layout->addRow(printing_);
}

void frm_se409::run() {
    // Returning here skips close(): the form stays open and the range is kept.
    if (!PrintingScope::mayStart())
        return;
    korvex::forms::guarded("frm_se409.korvex.Command2", [&] {
        const QString typed = letra_->text();
        // An empty box counts as a blank letter, so at(0) is not asked of an empty string.
        const char letter = typed.isEmpty() ? ' ' : typed.at(0).toLatin1();
        // The boxes need no commit first: a spin box follows the typing by Qt's default. With no
        // decimals their doubles are whole.
        std::optional<printing::MemoryReport> report =
            printing::memoryReportByZ(letter, desde_->value(), hasta_->value());
        printMemoryReport(this, printing_, QStringLiteral("IMPRIMIENDO INFORME FISCAL POR Z..."),
                          "frm_se409.korvex.Command2", port_, report);
    });
    // Outside the guarded block, so the form closes whether or not a report could be built.
    close();
}

}  // namespace korvex::invoicing::forms
