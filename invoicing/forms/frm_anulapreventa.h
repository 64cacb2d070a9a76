#pragma once
// `frm_anulapreventa` ("Anula Pre-Venta"): finds a pending pre-sale of the
// open cash, shows its lines and cancels it through invoicing's cancel rule.
// Opened behind the login with right 12 (see open()).
#include <QWidget>
#include <optional>
#include <vector>

#include "invoicing/core/cancel.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace korvex::invoicing::forms {

inline constexpr const char* kMimovimWork = "c:\\korvex\\data\\mimovim";

class frm_anulapreventa : public QWidget {
    Q_OBJECT
  public:
    explicit frm_anulapreventa(QWidget* parent = nullptr);
    // The menu's entry: the login dialog, then the right and the login
    // result; nullptr (nothing opened) when either refuses.
    static QWidget* open(QWidget* mainWindow);

    QLineEdit* number() const { return number_; }
    QLineEdit* point() const { return point_; }
    QPushButton* buscar() const { return buscar_; }
    QPushButton* siguiente() const { return siguiente_; }
    QPushButton* seleccionar() const { return seleccionar_; }
    QPushButton* procesar() const { return procesar_; }
    QPushButton* cerrar() const { return cerrar_; }
    QTableWidget* list() const { return list_; }
    QTableWidget* lines() const { return lines_; }
    QTabWidget* pages() const { return pages_; }
    QLineEdit* amount(int i) const { return amounts_[i]; }  // Contado .. Total

  private:
    void search();
    void select();
    void next();
    void process();
    int currentRow() const;

    QTabWidget* pages_;
    QLineEdit* number_;
    QLineEdit* point_;
    QLineEdit* amounts_[5];
    QPushButton *buscar_, *siguiente_, *seleccionar_, *procesar_, *cerrar_;
    QTableWidget *list_, *lines_;
    std::string cashDate_;
    std::string pendingPoint_;  // "000" + pprevta, as the pending list reads it
    std::vector<SaleRow> rows_;
    Decimal bucketTotal_;
    bool fixedRow_ = false;
    std::optional<Presale> chosen_;
};

}  // namespace korvex::invoicing::forms
