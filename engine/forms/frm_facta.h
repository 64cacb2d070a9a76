#pragma once
// 'Genero Factura "A " Exclusivo': a class-A invoice or credit note typed by
// hand, printed on the Epson printer of the engine copy of conffis and
// recorded in DIARIO and MOVIM of its rutadbf folder with the shift of
// TURNOS read when the form opened.
//
// Nothing is sent while the set-up is not ready (said when the form opens
// and at every "Facturar") or while a box is refused. The print and the
// record run off the event-loop thread: the window paints meanwhile and its
// buttons wait. The boxes keep what was typed unless the document was
// recorded ("Factura Emitida..!!").
//
// After a close in doubt the operator is asked whether the document came
// out of the printer: Si records the boxes with the number on the paper, No
// clears the doubt so that the boxes may be printed once more. Unanswered,
// nothing more is printed on this point: "Facturar" asks again.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>

#include "engine/forms/forms_ui.h"
#include "engine/print/facta.h"
#include "platform/extlib/fiscal_printer.h"
#include "platform/os/paths.h"

namespace korvex::engine::forms {

class frm_facta : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        extlib::PrinterLoader printers = extlib::libraryLoader();
        // The appends wait on the printing thread, as long as it takes.
        table::LockWait lockWait = table::LockWait::untilGranted();
    };
    frm_facta(const os::PathMapper& mapper, shell::ErrorLog& log, Options options,
              QWidget* parent = nullptr);

    // The set-up as read when the form opened; a problem is told here.
    void load();
    const print::FactaSetup& setup() const { return setup_; }

    // "Facturar": the set-up, the checks, then the print and the record.
    void facturar();
    // "Cerrar": ends the form (not while a document prints).
    void cerrar();
    bool printing() const { return busy_; }

    // Leaving a box: the amount entry works the rate, the VAT and the total.
    void leaveBox(print::FactaBox box);
    // What the boxes hold, as the rules take it (texts as Windows-1252).
    print::FactaEntry entry() const;

    QLineEdit* box(print::FactaBox b) const { return boxes_[static_cast<std::size_t>(b)]; }
    QComboBox* Tipo;        // Tipo Cpbt
    QPushButton* Command1;  // Facturar
    QPushButton* Command2;  // Cerrar
    QLabel* Status;         // what the form does while it prints

  signals:
    void ended();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void clearBoxes();
    // The manual documents in doubt on this point, settled by the operator
    // against the boxes' document `e`.
    enum class Doubt { None, Settled, Pending };
    Doubt settleDoubts(const print::FactaEntry& e);
    // `work` off the event-loop thread, the buttons waiting meanwhile.
    void recording(const std::function<void()>& work);
    void setAmount(print::FactaBox b, const table::Decimal& v);
    table::Decimal amount(print::FactaBox b) const;
    // A box without a title of its own: the program's name.
    void tellUntitled(const QString& text);

    const os::PathMapper& mapper_;
    shell::ErrorLog& log_;
    Options options_;
    FormsUi ui_;
    print::FactaSetup setup_;
    std::array<QLineEdit*, 11> boxes_{};
    bool busy_ = false;
};

}  // namespace korvex::engine::forms
