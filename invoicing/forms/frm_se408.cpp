/*
 * Asks for two dates and a printer letter, and has the printer print its fiscal memory between
 * them. The constructor reads the port once and builds the boxes. The bar's second command calls
 * run(), which turns the boxes into a report, hands it to printMemoryReport with the port, and
 * closes the form.
 */
#include "invoicing/forms/frm_se408.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "engine/core/tables.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/forms/print_services.h"
#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/paths.h"

namespace korvex::invoicing::forms {

frm_se408::frm_se408(QWidget* parent) : QWidget(parent) {
    setObjectName("frm_se408");
    setWindowTitle(QStringLiteral("Reporte Memoria Fiscal por Fecha"));
    // Read once, as the form opens. Without a conffis row the form still opens, with an empty
    // port.
    std::optional<engine::tables::PrinterSetup> row =
        engine::tables::readConffis(os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
                                    engine::tables::ConffisRow::First);
    port_ = row ? fiscal::trimmed(row->puerto) : std::string();

    korvex::forms::degrades(this);
    auto* layout = new QFormLayout(this);
    text1_ = new korvex::forms::DateBox(this);
    text1_->setObjectName("Text1");
    text2_ = new korvex::forms::DateBox(this);
    text2_->setObjectName("Text2");
    text3_ = new QLineEdit(this);
    text3_->setObjectName("Text3");
    text3_->setMaxLength(1);
    // textEdited fires for typing and not for setText, so writing the capitals back does not call
    // this again.
    connect(text3_, &QLineEdit::textEdited, text3_,
            [this](const QString& t) { text3_->setText(t.toUpper()); });
    layout->addRow(QStringLiteral("Fecha Desde"), text1_);
    layout->addRow(QStringLiteral("Fecha Hasta"), text2_);
    layout->addRow(QStringLiteral("<E>pson / <H>asar"), text3_);
    bar_ = new korvex::forms::KorvexBar(this);
    layout->addRow(bar_);
    bar_->setCommand2Action([this] { run(); });
    printing_ = new QLabel(this);
    printing_->setObjectName("impresion");
    layout->addRow(printing_);
    setTabOrder(text1_, text2_);
    setTabOrder(text2_, text3_);
    setTabOrder(text3_, bar_->Command1());
    setTabOrder(bar_->Command1(), bar_->Command2());
}

void frm_se408::run() {
    // A refusal returns before close(), so the form stays open with its boxes as typed.
    if (!PrintingScope::mayStart())
        return;
    korvex::forms::guarded("frm_se408.korvex.Command2", [&] {
        // A date typed and not yet left counts as typed.
        text1_->commit();
        text2_->commit();
        const QString typed = text3_->text();
        const char letter = typed.isEmpty() ? ' ' : typed.at(0).toLatin1();
        // The result may be empty. It is not tested here but passed on to printMemoryReport as it
        // is.
        std::optional<printing::MemoryReport> report =
            printing::memoryReportByDate(letter, text1_->date().yyyymmdd, text2_->date().yyyymmdd);
        printMemoryReport(this, printing_,
                          QStringLiteral("IMPRIMIENDO INFORME FISCAL POR FECHA..."),
                          "frm_se408.korvex.Command2", port_, report);
    });
    // Stands after the guarded block, not in it, so an error held back there closes the form too.
    close();
}

}  // namespace korvex::invoicing::forms
