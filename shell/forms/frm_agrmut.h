#pragma once
// frm_agrmut "Form1": the insurer and plan merge of an update package. Shows
// the code and name of the package's insurer; "Aceptar" merges it into
// MUTUAL and its plans into TABLAM by the owner's rule
// (accounts/core/insurer_merge.h) and closes. A package that cannot be
// merged is told and leaves "Aceptar" disabled.
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "accounts/core/insurer_merge.h"

namespace korvex::shell::forms {

class frm_agrmut : public QWidget {
    Q_OBJECT
  public:
    // `folder`: the Windows-style folder the package was unpacked into.
    explicit frm_agrmut(const QString& folder, QWidget* parent = nullptr);

    QLineEdit* codmutBox() const { return codmut_; }
    QLineEdit* nommutBox() const { return nommut_; }
    QPushButton* aceptarButton() const { return aceptar_; }

  private:
    void accept();

    QString folder_;
    std::optional<accounts::InsurerPackage> package_;
    QLineEdit* codmut_;
    QLineEdit* nommut_;
    QPushButton* aceptar_;
};

// `agr_mut FOLDER`: the same merge at once, without the form; what cannot be
// merged is told and logged.
void agr_mut(const QString& folder);

// Merges an opened package into the masters of the data folder: each skipped
// row logged and the rows told together. For the form and the program.
void mergePackage(accounts::InsurerPackage& package, const std::string& where);

}  // namespace korvex::shell::forms
