#pragma once
// `frm_ncreditofisepson` ("Nota de Credito - Fiscal Epson"): finds a fiscal
// ticket not yet credited, loads its lines (or takes lines typed by hand),
// marks them and prints the credit note on the Epson printer, then writes it
// back through invoicing's credit-note rules. "Generar" is possible only
// after a "Todo" that found a credit total for the ticket on screen.
//
// A cell of the lines grid takes typing only where what is typed is used:
// the mark; for lines typed by hand the quantity, and the product while the
// quantity is 0 (a name prefix). A line of the ticket is credited whole, as
// it was sold, so its quantity and prices are shown only.
#include <QWidget>
#include <optional>
#include <vector>

#include "invoicing/core/cancel.h"
#include "invoicing/core/credit_note_writeback.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace korvex::forms {
class DateBox;
}

namespace korvex::invoicing::forms {

inline constexpr const char* kMimovcreWork = "c:\\korvex\\data\\mimovcre";

class frm_ncreditofisepson : public QWidget {
    Q_OBJECT
  public:
    explicit frm_ncreditofisepson(QWidget* parent = nullptr);

    QLineEdit* letter() const { return letter_; }
    QLineEdit* point() const { return point_; }
    QLineEdit* number() const { return number_; }
    QLineEdit* total() const { return total_; }
    korvex::forms::DateBox* date() const { return date_; }
    QLineEdit* amount(int i) const { return amounts_[i]; }
    QPushButton* buscar() const { return buscar_; }
    QPushButton* siguiente() const { return siguiente_; }
    QPushButton* todo() const { return todo_; }
    QPushButton* nuevo() const { return nuevo_; }
    QPushButton* grabar() const { return grabar_; }
    QPushButton* modificar() const { return modificar_; }
    QPushButton* borrar() const { return borrar_; }
    QPushButton* generar() const { return generar_; }
    QPushButton* cerrar() const { return cerrar_; }
    QTableWidget* list() const { return list_; }
    QTableWidget* lines() const { return lines_; }
    QTabWidget* pages() const { return pages_; }
    QLabel* printingLine() const { return printing_; }

  private:
    void search();
    void next();
    void all();
    void generate();
    void newLine();
    void save();
    void setEditable(bool editable);
    void cellEdited(int row, int column);
    void showLines();
    void showAmounts(const SaleRow& r);
    int currentRow() const;

    QTabWidget* pages_;
    QLabel* printing_;
    QLineEdit *letter_, *point_, *number_, *total_;
    QLineEdit* amounts_[5];
    korvex::forms::DateBox* date_;
    QPushButton *buscar_, *siguiente_, *todo_, *nuevo_, *grabar_, *modificar_, *borrar_, *generar_,
        *cerrar_;
    QTableWidget *list_, *lines_;
    std::string port_;
    Shift shift_;
    std::vector<SaleRow> rows_;
    bool found_ = false;
    bool fromTicket_ = true;
    std::optional<SaleRow> shown_;        // fixed by "Siguiente"
    std::optional<SaleRow> todo_ticket_;  // fixed by a "Todo" with a credit total
    std::vector<SaleLine> work_;
    bool filling_ = false;
    bool editable_ = true;  // "Grabar" makes the grid read-only, "Nuevo" editable again
};

}  // namespace korvex::invoicing::forms
