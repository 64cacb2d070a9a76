/*
 * Runs a counter sale: the operator gives a seller, an account and an insurer, then enters
 * products that become lines in mitemp_, shown in an editable grid with totals below. Leaving a
 * box looks its text up in the open tables or runs a picker window. Form and pickers exchange
 * values through public variables, so these are declared first and set before a picker runs. A
 * product found either way is read back from the same variables, added to mitemp_ and shown by
 * linesChanged(). The product box stays disabled until a seller has been found.
 */
#include "invoicing/forms/frm_venta.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "accounts/core/tables.h"
#include "invoicing/forms/counter_sale_tables.h"
#include "invoicing/forms/frm_clientes.h"
#include "invoicing/forms/frm_mutual1.h"
#include "platform/forms/boxes.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/report/table_dataset.h"
#include "platform/table/seek_key.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"
#include "stock/forms/frm_seleprod.h"

namespace korvex::invoicing::forms {

using korvex::forms::Answer;
using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::publicVariables;
using report::Value;

namespace cs = counter_sale;

namespace {

const QString kAtencion = QString::fromUtf8("Atención");
const QString kControlDeSistemas = QStringLiteral("Control de Sistemas");

// Table text to screen text: the trailing blanks of a fixed-width field go first, then cp1252
// becomes UTF-8.
QString shown(std::string_view cp1252) {
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(cp1252)));
}
// The way back, for keys and fields. It does not trim, so callers that need a bare code or an
// emptiness test trim the result themselves.
std::string stored(const QString& text) {
    return os::utf8ToCp1252(text.toStdString(), ' ');
}
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}
// Trimmed because the variables are declared as runs of blanks: an untouched wclicod of four
// blanks shows as an empty box.
QString publicText(std::string_view name) {
    return QString::fromStdString(publicVariables().text(name)).trimmed();
}
QString publicNumber(std::string_view name) {
    return QString::fromStdString(publicVariables().get(name).display());
}
// Goes through a table value to reach the report value that the public variables hold.
report::Value money(const table::Decimal& d) {
    return report::fromTable(table::Value::number(d));
}

// The six insurer results by name, in their order.
void setInsurerResults(const cs::InsurerResults& r) {
    // The six are written together, so no result of an earlier insurer stays beside those of a new
    // one. The fields are cp1252, the variables UTF-8.
    korvex::forms::PublicVariables& v = publicVariables();
    v.setText("wcodmut", os::cp1252ToUtf8(r.wcodmut));
    v.setText("wnommut", os::cp1252ToUtf8(r.wnommut));
    v.setText("west_mut1", os::cp1252ToUtf8(r.west_mut1));
    v.setText("wforma1", os::cp1252ToUtf8(r.wforma1));
    v.setText("wcose1", os::cp1252ToUtf8(r.wcose1));
    v.setText("wmedi1", os::cp1252ToUtf8(r.wmedi1));
}

}  // namespace

// mitemp as the grid shows and edits it. The quantity column admits what the
// mask does (9999.99), so that the rule, not the grid, says why a quantity
// is refused.
class frm_venta::Lines : public report::EditableDataset {
  public:
    // Keeps references to the form and its mitemp, so it must not outlive them. The columns follow
    // mitempSchema(), which lets value() use one column number for both this list and the row's
    // fields.
    Lines(cs::Mitemp& m, frm_venta& form) : m_(m), form_(form) {
        for (const table::FieldDef& f : cs::mitempSchema()) {
            report::Column c = report::columnOf(f);
            // Seven characters hold 9999.99: four digits, the point and two decimals. So 1000.00
            // can be typed and reaches setQuantity, whose refusal names 999.99 as the top.
            if (f.name == "CANTIDAD")
                c.width = 7;
            columns_.push_back(c);
        }
    }
    const std::vector<report::Column>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return m_.size(); }
    report::Value value(std::size_t row, std::size_t column) const override {
        return report::fromTable(m_.rows().row(row).at(column));
    }
    // A quantity goes to setQuantity, whose answer picks the message; the other columns go to
    // setTyped. The value is read with asNumber(), so this serves numeric columns.
    void setValue(std::size_t row, std::size_t column, const report::Value& v) override {
        const std::string& field = columns_.at(column).name;
        const report::Decimal& d = v.asNumber();
        // Rebuilt from units and decimals rather than through a double, so no cent is lost: 1250
        // units with 2 decimals stay 12.50.
        const table::Decimal typed(d.units, d.decimals);
        if (field == "CANTIDAD") {
            switch (m_.setQuantity(row, typed)) {
                case cs::Mitemp::Change::Done:
                    break;
                case cs::Mitemp::Change::QuantityDoesNotFit:
                    interaction().tell(
                        QStringLiteral("CANTIDAD NO ACEPTADA: NO CABE EN LA LINEA (DE -99.99 A "
                                       "999.99)"),
                        kAtencion, Icon::Information);
                    break;
                case cs::Mitemp::Change::AmountDoesNotFit:
                    interaction().tell(
                        QStringLiteral("CANTIDAD NO ACEPTADA: EL IMPORTE DE LA LINEA NO CABE "
                                       "(MAXIMO 9999999.99)"),
                        kAtencion, Icon::Information);
                    break;
            }
            // Runs after a refusal as well, so the grid reads back the quantity that mitemp holds
            // in place of the one typed.
            form_.linesChanged();
            return;
        }
        if (!m_.setTyped(row, field, typed))
            interaction().tell(QStringLiteral("EL VALOR NO CABE EN LA LINEA (MAXIMO 9999999.99)"),
                               kAtencion, Icon::Information);
    }

  private:
    cs::Mitemp& m_;
    frm_venta& form_;
    std::vector<report::Column> columns_;
};

// The pickers that open the real windows. Each window is built when its function is called and
// destroyed when it returns, so a choice has to come back through the public variables. The
// constructor takes the set as an argument, and another set can stand in for it.
frm_venta::Pickers frm_venta::realPickers() {
    Pickers p;
    p.clientes = [] {
        frm_clientes picker(publicVariables());
        picker.run();
    };
    p.mutual1 = [] {
        frm_mutual1 picker(publicVariables());
        picker.run();
    };
    p.seleprod = [] {
        stock::forms::frm_seleprod picker(publicVariables(),
                                          stock::forms::frm_seleprod::defaultFolders());
        picker.run();
    };
    return p;
}

// The four tables are opened with their index orders before any widget exists, and the lookups
// share them for the life of the form. declarePublics() comes before the boxes are connected, so
// no handler or picker can run on undeclared variables.
frm_venta::frm_venta(Pickers pickers, QWidget* parent)
    : QWidget(parent),
      pickers_(std::move(pickers)),
      stock_(
          openSaleTable(stock::tables::stock(), {"STO1", "STO2", "STO4", "STO5", "STO6", "STO7"})),
      vende_(openSaleTable(shell::tables::vende(), {"VEN1"})),
      clienteTable_(openSaleTable(accounts::tables::cliente(), {"CLI1", "CLI2"})),
      mutualTable_(openSaleTable(accounts::tables::mutual(), {"MUT1", "MUT2"})) {
    setObjectName(QStringLiteral("frm_venta"));
    setWindowTitle(QStringLiteral("Ventas  korvex"));
    declarePublics();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    // For names and amounts that the code fills in. With NoFocus neither Tab nor a click stops on
    // them.
    auto readOnly = [this] {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    auto codeBox = [this](int length, bool upper) {
        auto* b = new korvex::forms::TextBox(this);
        b->setMaxLength(length);
        b->setUpperCase(upper);
        return b;
    };
    vendedor_ = codeBox(2, true);
    vendedorNombre_ = readOnly();
    cliente_ = codeBox(4, true);
    clienteNombre_ = readOnly();
    // Longer than the three-character insurer key because the box also takes the beginning of a
    // name.
    mutual_ = codeBox(20, true);
    mutualNombre_ = readOnly();
    plan_ = readOnly();
    planPorcentaje_ = readOnly();
    top->addWidget(new QLabel(QStringLiteral("Vendedores"), this), 0, 0);
    top->addWidget(vendedor_, 0, 1);
    top->addWidget(vendedorNombre_, 0, 2, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Cta.Cte."), this), 1, 0);
    top->addWidget(cliente_, 1, 1);
    top->addWidget(clienteNombre_, 1, 2, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Mutual 1"), this), 2, 0);
    top->addWidget(mutual_, 2, 1);
    top->addWidget(mutualNombre_, 2, 2);
    top->addWidget(plan_, 2, 3);
    top->addWidget(planPorcentaje_, 2, 4);
    // Drawn as the screen has them; nothing fills or reads them yet.
    top->addWidget(new QLabel(QStringLiteral("Mutual 2"), this), 3, 0);
    top->addWidget(new QLabel(QStringLiteral("Tarjetas"), this), 4, 0);
    top->addWidget(new QLabel(QStringLiteral("Convenios"), this), 5, 0);
    for (int row = 3; row <= 5; ++row) {
        auto* list = new QComboBox(this);
        list->setFocusPolicy(Qt::ClickFocus);
        top->addWidget(list, row, 1, 1, 2);
    }
    auto* further = new QLineEdit(this);
    further->setFocusPolicy(Qt::ClickFocus);
    top->addWidget(further, 3, 3, 1, 2);
    layout->addLayout(top);

    producto_ = codeBox(30, false);
    // sellerLeft() enables it once a seller is found. Until then Tab passes it by and "Agregar"
    // does nothing.
    producto_->setEnabled(false);
    layout->addWidget(producto_);

    // The grid gets a bare pointer while the form keeps the ownership, which is why the destructor
    // has to detach it.
    lines_ = std::make_unique<Lines>(mitemp_, *this);
    grid_ = new korvex::forms::DataGrid(this);
    // The three text columns are flagged true and the five numeric ones false, in step with
    // Lines::setValue, which reads an edit as a number.
    grid_->setEditableDataset(lines_.get(), {{"NOMBRE", QStringLiteral("Producto"), true},
                                             {"PRESENTA", QStringLiteral("Presentacion"), true},
                                             {"LABORATOR", QStringLiteral("Laboratorio"), true},
                                             {"CANTIDAD", QStringLiteral("Cant."), false},
                                             {"PRECIO", QStringLiteral("Pr.Unitario"), false},
                                             {"IMPORTE", QStringLiteral("Importe"), false},
                                             {"DESCUENTO", QStringLiteral("Descuento"), false},
                                             {"NETO", QStringLiteral("Neto"), false}});
    layout->addWidget(grid_);

    auto* totals = new QGridLayout;
    subTotal_ = readOnly();
    total_ = readOnly();
    totals->addWidget(new QLabel(QStringLiteral("Sub-Total"), this), 0, 0);
    totals->addWidget(subTotal_, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("Obra Social"), this), 1, 0);
    totals->addWidget(new QLabel(QStringLiteral("Total Abonar"), this), 2, 0);
    totals->addWidget(total_, 2, 1);
    layout->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    agregar_ = new QPushButton(QStringLiteral("Agregar"), this);
    borrar_ = new QPushButton(QStringLiteral("Borrar"), this);
    imprimir_ = new QPushButton(QStringLiteral("Imprimir"), this);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addStretch();
    for (QPushButton* b : {agregar_, borrar_, imprimir_, cerrar_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    QWidget::setTabOrder(vendedor_, cliente_);
    QWidget::setTabOrder(cliente_, mutual_);
    QWidget::setTabOrder(mutual_, producto_);
    QWidget::setTabOrder(producto_, grid_);
    QWidget::setTabOrder(grid_, agregar_);
    QWidget::setTabOrder(agregar_, borrar_);
    QWidget::setTabOrder(borrar_, imprimir_);
    QWidget::setTabOrder(imprimir_, cerrar_);

    using korvex::forms::LeaveKey;
    // The handlers ignore the key, so a lookup runs however the box was left, backwards included.
    connect(vendedor_, &korvex::forms::TextBox::left, this, [this](LeaveKey) { sellerLeft(); });
    connect(cliente_, &korvex::forms::TextBox::left, this, [this](LeaveKey) { customerLeft(); });
    connect(mutual_, &korvex::forms::TextBox::left, this, [this](LeaveKey) { insurerLeft(); });
    // Enter looks the product up and keeps the operator in the box.
    producto_->setLeaveCheck([this](LeaveKey k) {
        // Returning true lets the focus go without a lookup; false, after Enter, holds it in the
        // box for the next product.
        if (k != LeaveKey::Enter)
            return true;
        productEntered();
        return false;
    });
    // For Escape, which eventFilter() takes before the box sees it.
    producto_->installEventFilter(this);
    // Adds no line itself: it sends the operator to the product box, where Enter does the adding.
    connect(agregar_, &QPushButton::clicked, this, [this] {
        if (producto_->isEnabled())
            producto_->setFocus();
    });
    connect(borrar_, &QPushButton::clicked, this, [this] { deleteLine(); });
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
    // Shows the totals of a sale without lines, so the boxes do not open empty.
    showTotals();
}

frm_venta::~frm_venta() {
    // Members are destroyed before QWidget deletes its children, so lines_ would be gone while the
    // grid still pointed to it.
    grid_->setDataset(nullptr);
}

// Gives the variables shared with the pickers their starting values. Codes and names start as
// blanks of a set width, amounts as 0.00.
void frm_venta::declarePublics() {
    korvex::forms::PublicVariables& v = publicVariables();
    v.setText("camino", std::string(cs::kCamino));
    const Value zero = Value::number(report::Decimal::of(0, 2));
    v.declare("prip", Value::text(""));
    // Seven blanks mean that no product is pending. productEntered() puts them back after an add,
    // productDiscarded() on Escape.
    v.declare("wcod", Value::text(blanks(7)));
    v.declare("wnom", Value::text(blanks(35)));
    v.declare("wpres", Value::text(blanks(35)));
    v.declare("wlab", Value::text(blanks(15)));
    v.declare("wprec", zero);
    // frm_seleprod hands these back too.
    v.declare("wcodbar", Value::text(""));
    v.declare("wsecc", Value::text(""));
    v.declare("cdcl", Value::text(blanks(4)));
    v.declare("wclicod", Value::text(blanks(4)));
    v.declare("wclinom", Value::text(blanks(30)));
    v.declare("wclidom", Value::text(""));
    v.declare("wclilim", zero);
    v.declare("wcliest", Value::text(""));
    v.declare("wcliest2", Value::text(""));
    v.declare("cdmu", Value::text(blanks(3)));
    // Tells how the insurer was reached: insurerLeft() sets "N" before a search by name and "S"
    // when the code typed was found.
    v.declare("encontre", Value::text("N"));
    for (const char* name : {"wcodmut", "wnommut", "west_mut1", "wforma1", "wcose1", "wmedi1"})
        v.declare(name, Value::text(""));
    // The same blank set that insurerLeft() writes for an unknown or suspended insurer.
    setInsurerResults(cs::InsurerResults::blank());
    v.declare("vist", Value::text(blanks(20)));
    v.declare("porc", zero);
    v.declare("porc_0", zero);
    v.declare("porc_1", zero);
    // The second insurer's, which nothing sets yet.
    v.declare("cdmu2", Value::text(blanks(3)));
    v.declare("wcodmut2", Value::text(blanks(3)));
    v.declare("wnommut2", Value::text(blanks(30)));
}

// Centres the window on its first showing and not again, so one the operator has moved stays put
// when shown later. The whole frame is centred: a frame of 800 by 600 in a free area of 1920 by
// 1040 at the origin goes to 560, 220.
void frm_venta::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (centred_)
        return;
    centred_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Returning true ends the key's journey, so Escape discards the entry without reaching the box.
// Other keys and events take the normal way.
bool frm_venta::eventFilter(QObject* watched, QEvent* e) {
    if (watched == producto_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        productDiscarded();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// An empty box is passed over without a message. A code that is found is written back as the table
// holds it, with the name beside it, and opens the product box; an unknown one clears both boxes
// after the message.
void frm_venta::sellerLeft() {
    guarded("frm_venta.Text1", [&] {
        const std::string code = stored(vendedor_->text());
        if (table::trim(code).empty())
            return;
        std::optional<cs::Seller> seller = cs::findSeller(vende_, code);
        if (!seller) {
            interaction().waitMessage(
                QString::fromUtf8("VENDEDOR NO EXISTE EN ARCHIVO...Presione « ENTER »"));
            vendedor_->clear();
            vendedorNombre_->clear();
            return;
        }
        vendedor_->setText(shown(seller->vencod));
        vendedorNombre_->setText(shown(seller->vennom));
        producto_->setEnabled(true);
    });
}

// Takes either the beginning of a name, which opens the customer picker, or a code, which is
// looked up in the table. isCustomerNamePrefix() decides on the trimmed text.
void frm_venta::customerLeft() {
    guarded("frm_venta.Text2", [&] {
        const std::string typed(table::trim(stored(cliente_->text())));
        if (typed.empty())
            return;
        if (cs::isCustomerNamePrefix(typed)) {
            // Set before the picker runs, to hand it the text typed. The choice is read from
            // wclicod and wclinom once the picker returns.
            publicVariables().setText("cdcl", os::cp1252ToUtf8(typed));
            pickers_.clientes();
            cliente_->setText(publicText("wclicod"));
            clienteNombre_->setText(publicText("wclinom"));
            return;
        }
        std::optional<cs::Customer> customer = cs::findCustomer(clienteTable_, typed);
        if (!customer) {
            interaction().waitMessage(
                QString::fromUtf8("CLIENTE INEXISTENTE...Presione « ENTER » (SELECCION)"));
            cliente_->clear();
            clienteNombre_->clear();
            return;
        }
        cliente_->setText(shown(customer->clicod));
        clienteNombre_->setText(shown(customer->clinom));
    });
}

// A name prefix and a known code both end in the picker window, with encontre telling the two
// apart. An unknown code gets a message and blank results, and no picker.
void frm_venta::insurerLeft() {
    guarded("frm_venta.Text3", [&] {
        const std::string typed(table::trim(stored(mutual_->text())));
        if (typed.empty())
            return;
        korvex::forms::PublicVariables& v = publicVariables();
        // Cleared before the lookup, so an unknown code does not leave the key of the previous
        // insurer behind.
        v.setText("cdmu", blanks(3));
        if (cs::isInsurerNamePrefix(typed)) {
            v.setText("encontre", "N");
            v.setText("cdmu", os::cp1252ToUtf8(typed));
            pickers_.mutual1();
            mutual_->setText(publicText("wcodmut"));
            mutualNombre_->setText(publicText("wnommut"));
            showInsurer();
        } else {
            std::optional<cs::InsurerResults> found = cs::findInsurerResults(mutualTable_, typed);
            if (!found) {
                interaction().message(
                    {kControlDeSistemas, QStringLiteral("MUTUAL INHEXISTENTE!!!"), Icon::Question});
                setInsurerResults(cs::InsurerResults::blank());
            } else {
                // The results, the mark and the key padded to three characters must all be in
                // place before the picker runs. The plan is shown afterwards, from what the
                // variables then hold.
                setInsurerResults(*found);
                v.setText("encontre", "S");
                v.setText("cdmu", os::cp1252ToUtf8(table::keyText(found->wcodmut, 3)));
                mutual_->setText(shown(found->wcodmut));
                mutualNombre_->setText(shown(found->wnommut));
                pickers_.mutual1();
                showInsurer();
            }
        }
        // Stands after both branches because either can bring in a suspended insurer. Blanking the
        // results keeps its data out of the public variables.
        if (v.text("west_mut1") == "S") {
            interaction().message(
                {kControlDeSistemas, QStringLiteral("MUTUAL SUSPENDIDA!!!"), Icon::Question});
            setInsurerResults(cs::InsurerResults::blank());
        }
    });
}

// Called after the picker has returned, since it shows the plan and percentage as the variables
// stand at that moment.
void frm_venta::showInsurer() {
    plan_->setText(publicText("vist"));
    planPorcentaje_->setText(publicNumber("porc_0"));
}

// Turns the product box into a sale line. A troquel or barcode is looked up in the stock and its
// data put in the public variables; a name goes to the picker. Both ways then meet: the pending
// product is read from those variables, added to mitemp_ and shown. A blank entry does nothing.
void frm_venta::productEntered() {
    guarded("frm_venta.Text4", [&] {
        korvex::forms::PublicVariables& v = publicVariables();
        const cs::ProductEntry entry = cs::classifyEntry(stored(producto_->text()));
        switch (entry.kind) {
            case cs::ProductEntry::Blank:
                return;
            case cs::ProductEntry::Troquel:
            case cs::ProductEntry::Barcode: {
                std::optional<std::uint32_t> found = cs::findProduct(stock_, entry);
                // Without a match the box is cleared for another try and the function returns
                // before the variables are touched, so no line can come of it.
                if (!found) {
                    const std::string_view message =
                        entry.kind == cs::ProductEntry::Troquel ? cs::kNoTroquel : cs::kNoBarcode;
                    interaction().tell(QString::fromStdString(std::string(message)), kAtencion,
                                       Icon::Information);
                    producto_->clear();
                    producto_->setFocus();
                    return;
                }
                const cs::SaleProduct p = cs::productAt(stock_, *found);
                // Written to the same five variables that are read back below, so a product found
                // by its code and one picked by name share the rest of the path.
                v.setText("wcod", os::cp1252ToUtf8(p.codigo));
                v.setText("wnom", os::cp1252ToUtf8(p.nombre));
                v.setText("wpres", os::cp1252ToUtf8(p.presenta));
                v.setText("wlab", os::cp1252ToUtf8(p.laborator));
                v.set("wprec", money(p.precio));
                break;
            }
            case cs::ProductEntry::Name:
                v.setText("prip", os::cp1252ToUtf8(entry.key));
                pickers_.seleprod();
                break;
        }
        // Back from UTF-8 to the cp1252 of the lines. The price is rebuilt from units and
        // decimals, without passing through floating point.
        const cs::SaleProduct pending{stored(QString::fromStdString(v.text("wcod"))),
                                      stored(QString::fromStdString(v.text("wnom"))),
                                      stored(QString::fromStdString(v.text("wpres"))),
                                      stored(QString::fromStdString(v.text("wlab"))), [&] {
                                          const report::Decimal d = v.get("wprec").asNumber();
                                          return table::Decimal(d.units, d.decimals);
                                      }()};
        // Returns before the box is cleared, so the name typed stays there to be corrected or
        // searched again.
        if (!pending.pending())
            return;  // the picker was left without a choice
        // A refusal is told but does not stop the steps below: the pending code and the box are
        // cleared all the same.
        if (!mitemp_.add(pending))
            interaction().tell(QStringLiteral("EL PRECIO DEL PRODUCTO NO CABE EN LA LINEA"),
                               kAtencion, Icon::Information);
        // Must be blanked after each add. Otherwise leaving the next picker without a choice would
        // find this product still pending and add it a second time.
        v.setText("wcod", blanks(7));
        linesChanged();
        // Comes after linesChanged(), so the grid knows the new row before it is made current.
        // Rows count from 0: with three lines the last is row 2.
        if (mitemp_.size() > 0)
            grid_->setCurrentRow(static_cast<int>(mitemp_.size()) - 1);
        producto_->clear();
        producto_->setFocus();
    });
}

// Blanks the pending code along with the box, so what was discarded cannot become a line later.
void frm_venta::productDiscarded() {
    producto_->clear();
    guarded("frm_venta.Text4", [&] { publicVariables().setText("wcod", blanks(7)); });
}

// The row is checked before the question, so with no current row nothing is asked. The test for a
// negative row comes before the cast, which would turn -1 into a huge number.
void frm_venta::deleteLine() {
    guarded("frm_venta.Borrar", [&] {
        const int row = grid_->currentRow();
        if (row >= 0 && static_cast<std::size_t>(row) < mitemp_.size() &&
            interaction().askYesNo(QString::fromUtf8("¿ Elimina el Producto Seleccionado ?"),
                                   kAtencion, Answer::No, Icon::Question))
            mitemp_.remove(static_cast<std::size_t>(row));
        // Runs after a "no" as well; grid and totals are then simply read again from unchanged
        // lines.
        grid_->datasetModel()->reload();
        showTotals();
    });
}

void frm_venta::linesChanged() {
    // The rows' amounts changed beside the cell typed: the grid reads them all again.
    korvex::forms::DatasetModel* model = grid_->datasetModel();
    // With equal counts, announcing changed cells is enough: for three lines, from row 0 to row 2
    // over all columns. The test for more than 0 rows avoids asking for an index at row -1. In
    // other cases the model is reloaded.
    if (model->rowCount() == static_cast<int>(mitemp_.size()) && model->rowCount() > 0)
        emit model->dataChanged(model->index(0, 0),
                                model->index(model->rowCount() - 1, model->columnCount() - 1));
    else
        model->reload();
    showTotals();
}

// Both sums are computed afresh from mitemp_ and none is kept in the form, so a change to the
// lines has to be followed by this call to be seen.
void frm_venta::showTotals() {
    const cs::Totals t = mitemp_.totals();
    subTotal_->setText(QString::fromStdString(t.subtotal.toString()));
    total_->setText(QString::fromStdString(t.total.toString()));
}

}  // namespace korvex::invoicing::forms
