/*
 * Lists the products with negative stock, for every laboratory or for one. The declaration
 * supplies the selection and the work table, and the form adds a mode field, a laboratory button
 * and the fields that show the choice. A click flips the mode, the button runs the picker, and
 * runChecked copies mode and laboratory code into public variables before run(). The selection
 * reads those variables and not the widgets, so that copy has to come first.
 */
#include "stock/forms/frm_stoneg.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "stock/core/negatives.h"
#include "stock/core/tables.h"
#include "stock/forms/sel_laboratorio.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;
using report::Value;

namespace {

// Thrown by the selection when STOCK cannot be found where the map says;
// the form has told the operator and logged it already.
struct NotListed {};

}  // namespace

ListingDeclaration frm_stonegListing() {
    ListingDeclaration d;
    d.form = "frm_stoneg";
    d.caption = QStringLiteral("Listado de Prod. Stock Negativos");
    d.gradient = false;
    // The first three must exist before the picker opens, because sel_laboratorio reads them in
    // its constructor. The last two carry the mode and the laboratory code from runChecked to the
    // selection.
    d.declares = {{"codlab_o", Value::text("   ")},
                  {"nomlab_o", Value::text("   ")},
                  {"vuelta", Value::text(" ")},
                  {"stoneg_tipo", Value::text("T")},
                  {"stoneg_lab", Value::text("")}};
    d.select = [](PublicVariables& v) -> ListingSelection {
        // The path is looked up again at each run, and an empty result ends the selection by
        // exception, which runChecked catches.
        std::optional<std::filesystem::path> path =
            mappedDataTable("frm_stoneg", tables::stock().name);
        if (!path)
            throw NotListed{};
        table::Table stock = table::Table::open(*path);
        // Left unset, labora means no laboratory filter; only mode L fills it. The code is
        // converted because public variables hold UTF-8 while the table text is in code page 1252.
        std::optional<std::string> labora;
        if (v.text("stoneg_tipo") == "L")
            labora = os::utf8ToCp1252(v.text("stoneg_lab"));
        return selectTmpnegativ(stock, labora);
    };
    d.workTable = std::string(kLocalWorkFolder) + "\\tmpnegativ";
    d.layout = "\\korvex\\reports\\inf_negativos";
    d.emptyText = QStringLiteral("NO HAY productos para ser mostrados");
    d.emptyTitle = QString();  // the box has no title of its own
    return d;
}

frm_stoneg::frm_stoneg(QWidget* parent)
    : korvex::forms::ListingForm(frm_stonegListing(), korvex::forms::listingServices(), parent) {
    tipo_ = new QLineEdit(QStringLiteral("T"), this);
    tipo_->setObjectName(QStringLiteral("tipo"));
    tipo_->setReadOnly(true);
    tipo_->setMaxLength(1);
    tipo_->setToolTip(QStringLiteral("Dbclick para seleccionar T=todo L= laboratorio"));
    // QLineEdit has no signal for a mouse press, so the field's events are watched through
    // eventFilter.
    tipo_->installEventFilter(this);
    fields()->addRow(QStringLiteral("Tipo Listado"), tipo_);

    buscar_ = new QPushButton(this);
    buscar_->setObjectName(QStringLiteral("buscalab"));
    buscar_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // Matches the starting mode T; switchMode enables the button when the mode becomes L.
    buscar_->setEnabled(false);
    labCode_ = new QLineEdit(this);
    labCode_->setReadOnly(true);
    labName_ = new QLineEdit(this);
    labName_->setReadOnly(true);
    auto* lab = new QHBoxLayout;
    lab->addWidget(buscar_);
    lab->addWidget(labCode_);
    lab->addWidget(labName_);
    fields()->addRow(QStringLiteral("Cod.Lab."), lab);

    auto* total = new QLineEdit(QStringLiteral("List.Total"), this);
    total->setReadOnly(true);
    fields()->addRow(total);
    comentario_ = new QLineEdit(this);
    comentario_->setObjectName(QStringLiteral("comentario"));
    fields()->addRow(QStringLiteral("Comentario Adicional"), comentario_);

    connect(buscar_, &QPushButton::clicked, this, [this] { chooseLaboratory(); });
    // Sends the run action through runChecked, so the public variables are filled before the
    // selection reads them.
    setRunAction([this] { runChecked(); });
}

// The text of tipo_ is the only record of the mode. From "T" the flag is true, so the text becomes
// "L" and the button is enabled; from "L" it goes back to "T" and the button is disabled. A
// laboratory chosen earlier stays in its fields, but mode T does not use it.
void frm_stoneg::switchMode() {
    const bool laboratory = tipo_->text() != QStringLiteral("L");
    tipo_->setText(laboratory ? QStringLiteral("L") : QStringLiteral("T"));
    buscar_->setEnabled(laboratory);
}

bool frm_stoneg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tipo_ && (event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseButtonDblClick)) {
        switchMode();
        // Consumes the event, so the line edit does not also handle it; everything else goes to
        // the base class.
        return true;
    }
    return korvex::forms::ListingForm::eventFilter(watched, event);
}

void frm_stoneg::chooseLaboratory() {
    korvex::forms::guarded("frm_stoneg.buscalab", [&] {
        PublicVariables& vars = korvex::forms::publicVariables();
        table::Table labor = table::Table::open(dataTable(tables::labor().name), tables::labor());
        sel_laboratorio picker(vars, labor, this);
        picker.run();
        // The picker leaves "1" here after a choice and "0" after a cancel. On a cancel the fields
        // keep the laboratory they already showed.
        if (vars.text("vuelta") != "1")
            return;
        labCode_->setText(QString::fromStdString(vars.text("codlab_o")));
        labName_->setText(QString::fromStdString(vars.text("nomlab_o")));
    });
}

void frm_stoneg::runChecked() {
    PublicVariables& vars = korvex::forms::publicVariables();
    const bool laboratory = tipo_->text() == QStringLiteral("L");
    // A code of blanks counts as no laboratory. The return comes before any variable is written,
    // so the values of the last run stay as they were.
    if (laboratory && labCode_->text().trimmed().isEmpty()) {
        korvex::forms::interaction().tell(QStringLiteral("No Selecciono Ningun Laboratorio"),
                                          korvex::forms::kMensajesDelSistema);
        return;
    }
    // The code is stored in mode T as well, where the selection does not read it.
    vars.setText("stoneg_tipo", laboratory ? "L" : "T");
    vars.setText("stoneg_lab", labCode_->text().toStdString());
    try {
        run();
    } catch (const NotListed&) {
        // Told and logged by the selection.
    }
}

}  // namespace korvex::stock::forms
