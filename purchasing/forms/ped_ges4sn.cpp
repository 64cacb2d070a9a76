/*
 * Generates a wholesaler's order from the shortages of one section or of all. Enter in the code
 * box runs choose(), which stores the wholesaler in chosen_ through show(); the bar's Command2
 * runs generate(), which needs both chosen_ and a section. generateOrder does the work on the four
 * tables opened here, and its status picks the message. After each run the wholesaler is read
 * again, so the number on screen follows the table.
 */
#include "purchasing/forms/ped_ges4sn.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/forms/boxes.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/os/clock.h"
#include "purchasing/core/tables.h"
#include "purchasing/forms/order_entry.h"
#include "purchasing/forms/purchasing_services.h"
#include "stock/core/tables.h"

namespace korvex::purchasing::forms {

using korvex::forms::guarded;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;
using korvex::forms::TextBox;

// Opens the four tables once and keeps them for the window's life. The window deletes itself on
// close, so it must be created with new.
ped_ges4sn::ped_ges4sn(QWidget* parent)
    : QWidget(parent, Qt::Window),
      stock_(table::Table::open(legacyTable("STOCK"), stock::tables::stock())),
      faltas_(table::Table::open(legacyTable("FALTAS"), tables::faltas())),
      drogueri_(table::Table::open(legacyTable("DROGUERI"), tables::drogueri())),
      pedinro_(table::Table::open(legacyTable("PEDINRO"), tables::pedinro())) {
    setObjectName(QStringLiteral("ped_ges4sn"));
    setWindowTitle(QStringLiteral("Generacion Pedidos"));
    setAttribute(Qt::WA_DeleteOnClose);
    korvex::forms::degrades(this);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Adds one labelled row to the grid. The object name is set apart from the visible label, so
    // either can change without the other.
    auto box = [&](const char* name, const QString& label, int row, bool readOnly) {
        auto* b = new TextBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setReadOnly(readOnly);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(b, row, 1);
        return b;
    };
    code_ = box("codDrogueria", QString::fromUtf8("Cód.Drogueria"), 0, false);
    code_->setUpperCase(true);
    code_->setMaxLength(3);
    name_ = box("drogueria", QStringLiteral("Drogueria"), 1, true);
    number_ = box("nroPedido", QStringLiteral("Nro Pedido"), 2, true);
    rubro_ = box("rubro", QStringLiteral("Rubro"), 3, false);
    rubro_->setUpperCase(true);
    rubro_->setMaxLength(1);
    layout->addLayout(grid);
    bar_ = new korvex::forms::KorvexBar(this);
    layout->addWidget(bar_);
    bar_->setCommand2Action([this] { guarded("ped_ges4sn.Command2", [this] { generate(); }); });
    // Only Enter looks the code up. A code typed and left by another key does not change chosen_,
    // and generate() works from chosen_, not from the text in the box.
    connect(code_, &TextBox::left, this, [this](korvex::forms::LeaveKey key) {
        if (key == korvex::forms::LeaveKey::Enter)
            guarded("ped_ges4sn.Cod_drog", [this] { choose(); });
    });
}

void ped_ges4sn::choose() {
    show(chooseWholesaler(drogueri_, code_->text()));
}

// Makes chosen_ and the three boxes agree; no wholesaler blanks them all, the typed code included.
// The name hides QWidget::show() within this class, so code holding a ped_ges4sn pointer must go
// through QWidget to display the window.
void ped_ges4sn::show(const std::optional<Wholesaler>& w) {
    chosen_ = w;
    code_->setText(w ? shown(w->code) : QString());
    name_->setText(w ? shown(w->name) : QString());
    number_->setText(w ? QString::number(w->nextNumber) : QString());
}

// Checks the wholesaler and the section, runs the rule once and tells the result. Except when it
// returns early for a missing input, it ends by refreshing chosen_, whether or not an order was
// made.
void ped_ges4sn::generate() {
    if (!chosen_) {
        interaction().tell(QStringLiteral("DEBE INGRESAR CODIGO DE DROGUERIA!!!"),
                           kMensajesDelSistema);
        return;
    }
    // Trimmed first, so a box holding just a space counts as empty.
    const std::string rubro(table::trim(stored(rubro_->text())));
    if (rubro.empty()) {
        interaction().tell(QStringLiteral("DEBE INGRESAR UN RUBRO = F,P,A,L etc. o T = Todos"),
                           kMensajesDelSistema);
        return;
    }
    // The order's folder is the one where FALTAS really lies, so the new table is placed beside
    // the shared ones.
    const std::filesystem::path folder = legacyTable("FALTAS").parent_path();
    Generation g = generateOrder(folder, drogueri_, faltas_, stock_, pedinro_, chosen_->code, rubro,
                                 lockPrompt(), os::clock().now());
    const QString table = QString::fromStdString(g.tableName);
    switch (g.status) {
        case Generation::Generated:
            interaction().tell(QStringLiteral("PEDIDO GENERADO!!!"), kMensajesDelSistema);
            break;
        case Generation::Empty:
        case Generation::Locked:
            break;  // nothing selected; or Esc at the prompt: nothing written
        // The row may have gone since it was chosen. If the lookup at the end finds none either,
        // chosen_ is cleared and the next run asks for a code.
        case Generation::NoSuchWholesaler:
            interaction().tell(QStringLiteral("NO EXISTE ESTA DROGUERIA"), kMensajesDelSistema);
            break;
        // The code becomes part of the order table's file name, hence the limit to letters and
        // numbers.
        case Generation::BadCode:
            tellSkipped("ped_ges4sn.Command2",
                        QStringLiteral("EL CODIGO DE DROGUERIA DEBE TENER TRES LETRAS O "
                                       "NUMEROS: NO SE GENERO EL PEDIDO"),
                        "COD_DROG " + chosen_->code + " is no file-name stem",
                        table::ErrorCode::InvalidArgument);
            break;
        // The number has five digits at most: 99999 fits, 100000 is refused.
        case Generation::NumberTooLarge:
            tellSkipped("ped_ges4sn.Command2",
                        QStringLiteral("EL NUMERO DE PEDIDO %1 NO CABE EN CINCO CIFRAS: NO SE "
                                       "GENERO EL PEDIDO")
                            .arg(g.number),
                        "ULT_PEDI " + std::to_string(g.number) + " beyond five digits",
                        table::ErrorCode::ValueDoesNotFit);
            break;
        // The table name is already in the register, so the run stops rather than replace an
        // existing order.
        case Generation::AlreadyRegistered:
            tellSkipped("ped_ges4sn.Command2",
                        QStringLiteral("EL PEDIDO %1 YA ESTA REGISTRADO: NO SE GENERO NI SE "
                                       "REEMPLAZO")
                            .arg(table),
                        g.tableName + " already named by PEDINRO (ULT_PEDI lowered?)",
                        table::ErrorCode::InvalidArgument);
            break;
        // Unlike the other failures, the order does exist here; only the zeroing of the shortages
        // failed. The operator is told to look them over first, because another run could order
        // the same quantities again.
        case Generation::ShortagesLeft:
            tellSkipped("ped_ges4sn.Command2",
                        QStringLiteral("PEDIDO %1 GENERADO, PERO LAS FALTAS NO SE PUSIERON EN "
                                       "CERO: REVISELAS ANTES DE OTRO PEDIDO")
                            .arg(table),
                        g.detail, table::ErrorCode::IoError);
            break;
    }
    // The number the next order takes, as the row holds it now.
    show(findWholesaler(drogueri_, chosen_->code));
}

}  // namespace korvex::purchasing::forms
