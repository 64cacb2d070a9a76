/*
 * Finds one product from what is typed and lists its movements or its sales over a period. Leaving
 * the entry box runs lookUp, which classifies the text, searches STOCK and has the product stored
 * in public variables, either directly or through the name picker. The run button goes to print,
 * and the declaration's select function then reads the code from those variables, not from the
 * boxes. Both forms share this path and differ in their declaration, whose source decides the log
 * table.
 */
#include "stock/forms/frm_sto08.h"

#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "stock/core/follow_up.h"
#include "stock/core/lookup.h"
#include "stock/core/product_finder.h"
#include "stock/core/tables.h"
#include "stock/forms/frm_veosto.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::ListingButtons;
using korvex::forms::ListingDate;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;
using report::Value;

namespace {

// The text results of a choice, declared blank together below; precio is declared apart because it
// is a number.
const char* const kChoice[] = {"codigo", "nombre", "presenta", "laborator"};

ListingDeclaration followUp(const char* form, const QString& caption, const char* layout,
                            FollowSource source) {
    ListingDeclaration d;
    d.form = form;
    d.caption = caption;
    d.dates = {ListingDate{"fed", QStringLiteral("Fecha Desde"), true},
               ListingDate{"feh", QStringLiteral("Fecha Hasta"), true}};
    // No product at opening: one chosen in an earlier opening is not in the
    // boxes and would list a product nobody sees.
    for (const char* v : kChoice)
        d.declares[v] = Value::text("");
    d.declares["precio"] = Value::number(report::Decimal::of(0, 2));
    // source is captured by value because select is called after this function has returned. The
    // tables are opened at the time of the run, not when the form opens.
    d.select = [source](PublicVariables& v) -> ListingSelection {
        table::Table stock = table::Table::open(dataTable(tables::stock().name));
        const bool sales = source == FollowSource::Sales;
        // Through the index the follow-up orders a product's rows by: CRI1,
        // MOV2; never a scan of the log.
        table::Table rows =
            sales ? table::Table::open(
                        dataTable(invoicing::tables::movim().name),
                        std::vector<table::IndexDef>{invoicing::tables::movim().indexes.at(1)})
                  : table::Table::open(dataTable(tables::critico().name), tables::critico());
        // lookUp stores the code in UTF-8, so it goes back to CP1252 to match the table's bytes.
        // The dates pass as year, month, day, an order in which comparing them follows the
        // calendar.
        return selectLsto08(rows, source, stock, os::utf8ToCp1252(v.text("codigo")),
                            {v.date("fed").yyyymmdd, v.date("feh").yyyymmdd});
    };
    d.layout = std::string("\\korvex\\reports\\") + layout;
    d.variables = {"fed", "feh"};
    d.emptyText = QStringLiteral("NO SE ENCUENTRAN DATOS PARA REPORTAR");
    d.buttons = ListingButtons{QStringLiteral("Imprimir"), QString(), QStringLiteral("Cerrar")};
    return d;
}

void tell(std::string_view text) {
    korvex::forms::interaction().tell(QString::fromStdString(os::cp1252ToUtf8(text)),
                                      korvex::forms::kMensajesDelSistema);
}

}  // namespace

ListingDeclaration frm_sto08Listing() {
    return followUp("frm_sto08", QStringLiteral("Busqueda de Productos Ingresados /Egresados"),
                    "inf_sto08", FollowSource::Movements);
}

ListingDeclaration frm_sto08vListing() {
    return followUp("frm_sto08v", QStringLiteral("Busqueda de Productos Vendidos"), "inf_sto08v",
                    FollowSource::Sales);
}

ProductFollowUp::ProductFollowUp(ListingDeclaration listing, QWidget* parent)
    : korvex::forms::ListingForm(std::move(listing), korvex::forms::listingServices(), parent) {
    // CustomizeWindowHint drops the default title bar buttons, so the close button has to be named
    // here, and minimise and maximise stay off.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    entry_ = new korvex::forms::TextBox(this);
    entry_->setObjectName(QStringLiteral("producto"));
    entry_->setMaxLength(14);
    entry_->setUpperCase(true);
    entry_->setToolTip(QStringLiteral("Ingrese Producto o Cod.Barras"));
    fields()->insertRow(0, QStringLiteral("Producto"), entry_);
    entry_->installEventFilter(this);
    const QString labels[] = {QStringLiteral("Nombre"), QStringLiteral("Presentación"),
                              QStringLiteral("Laboratorio")};
    const QString tips[] = {QStringLiteral("Nombre de Producto"), QStringLiteral("Presentacion"),
                            QStringLiteral("Laboratorio")};
    // Rows 1 to 3, below the entry at row 0 and above any rows already there; the order must match
    // the one in show.
    for (int i = 0; i < 3; ++i) {
        shown_[i] = new QLineEdit(this);
        shown_[i]->setReadOnly(true);
        shown_[i]->setToolTip(tips[i]);
        fields()->insertRow(i + 1, labels[i], shown_[i]);
    }
    runButton()->setToolTip(QStringLiteral("Imprimir informe"));
    closeButton()->setToolTip(QStringLiteral("Cerrar Formulario"));
    // editingFinished comes on Enter as well as on leaving the box, so either one looks the
    // product up.
    connect(entry_, &QLineEdit::editingFinished, this, [this] { lookUp(); });
    setRunAction([this] { print(); });
}

// The selection waits for the next turn of the event loop, because the line edit has yet to handle
// this focus event and could undo it. With entry_ as context, the call is dropped if the box is
// gone.
bool ProductFollowUp::eventFilter(QObject* watched, QEvent* event) {
    // The whole entry is selected when the box gets the focus, so that the
    // next product is typed over the last one.
    if (watched == entry_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, entry_, [this] { entry_->selectAll(); });
    return korvex::forms::ListingForm::eventFilter(watched, event);
}

void ProductFollowUp::show(const std::string& nombre, const std::string& presenta,
                           const std::string& laborator) {
    shown_[0]->setText(QString::fromStdString(nombre));
    shown_[1]->setText(QString::fromStdString(presenta));
    shown_[2]->setText(QString::fromStdString(laborator));
}

// A blank entry changes nothing. A troquel or barcode looks for a single record; any other kind is
// the beginning of a name, which may fit several products and so goes to the picker.
void ProductFollowUp::lookUp() {
    korvex::forms::guarded(listing().form + ".producto", [&] {
        PublicVariables& vars = korvex::forms::publicVariables();
        const FollowEntry e = classifyFollowEntry(os::utf8ToCp1252(entry_->text().toStdString()));
        if (e.kind == FollowEntry::Blank)
            return;
        table::Table stock = table::Table::open(dataTable(tables::stock().name), tables::stock());
        if (e.kind == FollowEntry::Troquel || e.kind == FollowEntry::Barcode) {
            const std::optional<std::uint32_t> found = e.kind == FollowEntry::Troquel
                                                           ? findByTroquel(stock, e.key)
                                                           : findByBarcode(stock, e.key);
            if (!found) {
                // A failed troquel or barcode leaves no product chosen.
                vars.setText("codigo", std::string(7, ' '));
                tell(e.kind == FollowEntry::Troquel ? kNoTroquel : kNoBarcode);
                entry_->setFocus();
                return;
            }
            // The finder gives only a record number, so the table must be moved there before its
            // record is read.
            stock.goTo(*found);
            const table::Record& r = stock.record();
            auto text = [&](const char* f) { return os::cp1252ToUtf8(r.raw(f)); };
            vars.setText("codigo", text("CODIGO"));
            vars.setText("nombre", text("NOMBRE"));
            vars.setText("presenta", text("PRESENTA"));
            vars.setText("laborator", text("LABORATOR"));
            // Units and scale are carried over as integers, so 12.50 held as 1250 at scale 2
            // arrives as the same amount without rounding.
            const table::Decimal p = r.getDecimal("PRECIO");
            vars.set("precio", Value::number(report::Decimal::of(
                                   static_cast<std::int64_t>(p.units()), p.scale())));
            show(text("NOMBRE"), text("PRESENTA"), text("LABORATOR"));
            return;
        }
        // Declared before the picker that shows it, so it is also destroyed after it.
        std::unique_ptr<report::MemoryDataset> tstock = tstockDataset(stock, e.key);
        if (tstock->rowCount() == 0) {
            tell("PRODUCTO NO ENCONTRADO");
            entry_->setFocus();
            return;
        }
        // The picker writes the choice only on Enter; Esc and "Cerrar" leave
        // the earlier one, and the entry is blanked.
        frm_veosto picker(vars, *tstock, this);
        if (!picker.run()) {
            entry_->clear();
            entry_->setFocus();
            return;
        }
        // The picker has written the variables by now, so the boxes are filled from there and not
        // from STOCK.
        show(vars.text("nombre"), vars.text("presenta"), vars.text("laborator"));
    });
}

void ProductFollowUp::print() {
    // The destructor does the blanking, so it happens on a normal return and also when an
    // exception passes out of run.
    struct Blank {
        ProductFollowUp* form;
        ~Blank() {
            form->entry_->clear();
            for (QLineEdit* b : form->shown_)
                b->clear();
            form->entry_->setFocus();
        }
    } blank{this};
    run();
}

// The two classes add nothing but the declaration they hand to the shared base.
frm_sto08::frm_sto08(QWidget* parent) : ProductFollowUp(frm_sto08Listing(), parent) {}
frm_sto08v::frm_sto08v(QWidget* parent) : ProductFollowUp(frm_sto08vListing(), parent) {}

}  // namespace korvex::stock::forms
