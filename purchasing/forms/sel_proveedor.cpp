/*
 * Offers the suppliers in two tabs, each an embedded DatasetPicker over its own copy of PROVE, and
 * behaves as one modal dialog. A page that finishes, by choice or not, ends the whole dialog with
 * its result. Closing from outside is passed to the page in front, so the variables and the
 * message are handled in one place.
 */
#include "purchasing/forms/sel_proveedor.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/forms/degrades.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "purchasing/core/suppliers.h"

namespace korvex::purchasing::forms {

using korvex::forms::DatasetPicker;
using report::ColumnType;
using report::Value;

namespace {

const QString kTitle = QStringLiteral("Mensajes del KORVEX");

// Both copies have the same columns and differ only in the order supplierList reads them.
report::MemoryDataset snapshot(table::Table& prove, SupplierOrder order) {
    report::MemoryDataset rows({{"procod", ColumnType::Text, 4, 0},
                                {"proraz", ColumnType::Text, 40, 0},
                                {"procuit", ColumnType::Text, 11, 0}});
    for (const SupplierEntry& s : supplierList(prove, order))
        rows.addRow({Value::text(os::cp1252ToUtf8(table::trimRight(s.procod))),
                     Value::text(os::cp1252ToUtf8(table::trimRight(s.proraz))),
                     Value::text(os::cp1252ToUtf8(table::trimRight(s.procuit)))});
    return rows;
}

// One page: a picker laid into the tab, whose "Cerrar" also tells.
class SupplierPage : public DatasetPicker {
  public:
    using DatasetPicker::DatasetPicker;

  protected:
    void leftWithoutChoice() override {
        DatasetPicker::leftWithoutChoice();
        korvex::forms::interaction().tell(QStringLiteral("No Selecciono Ningun Proveedor"), kTitle);
    }
};

}  // namespace

sel_proveedor::sel_proveedor(korvex::forms::PublicVariables& vars, table::Table& prove,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      byName_(snapshot(prove, SupplierOrder::ByName)),
      byCode_(snapshot(prove, SupplierOrder::ByCode)) {
    setObjectName(QStringLiteral("sel_proveedor"));
    setWindowTitle(QStringLiteral("Proveedores"));
    setModal(true);
    korvex::forms::degrades(this);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);
    const QString captions[] = {QStringLiteral("Razon Social"), QStringLiteral("Código Proveedor")};
    const report::MemoryDataset* sets[] = {&byName_, &byCode_};
    // Captions, datasets and pages_of_ share the index: 0 is by name, 1 by code.
    for (int p = 0; p < 2; ++p) {
        auto* page = new SupplierPage(QString(), *sets[p],
                                      {{"procod", QStringLiteral("Codigo"), true},
                                       {"proraz", QStringLiteral("Razon Social"), true},
                                       {"procuit", QStringLiteral("C.u.i.t."), true}},
                                      {{"procod", "procod"}, {"proraz", "proraz"}}, vars,
                                      {"vuelta", "1", "0"}, pages_);
        page->setObjectName(QStringLiteral("sel_proveedor"));
        // The page is a QDialog and would open as a window of its own; this flag makes it an
        // ordinary child that can sit in a tab.
        page->setWindowFlags(Qt::Widget);
        if (sets[p]->rowCount() > 0)
            page->list()->setCurrentRow(0);
        pages_->addTab(page, captions[p]);
        pages_of_[p] = page;
        // chosen_ is set before done() ends the exec() that run() is waiting in. It must be done()
        // and not reject(): reject() goes back to the page, which has just finished.
        connect(page, &QDialog::finished, this, [this](int result) {
            chosen_ = result == QDialog::Accepted;
            done(result);
        });
    }
}

sel_proveedor::~sel_proveedor() = default;

// Cleared first, so a choice from an earlier run does not count for this one.
bool sel_proveedor::run() {
    chosen_ = false;
    exec();
    return chosen_;
}

// The page's reject() raises its finished signal, which comes back to the handler above and closes
// this dialog through done(). Page 0 stands in when no tab is current (-1).
void sel_proveedor::reject() {
    // Esc or the window manager: "Cerrar" of the page in front.
    auto* page = pages_of_[pages_->currentIndex() < 0 ? 0 : pages_->currentIndex()];
    // Called through QDialog, where reject() is public; being virtual, it still runs the page's
    // own version.
    static_cast<QDialog*>(page)->reject();
}

// The event is refused so that the window does not close by itself, past the page and its "no
// choice" handling.
void sel_proveedor::closeEvent(QCloseEvent* e) {
    e->ignore();
    reject();
}

}  // namespace korvex::purchasing::forms
