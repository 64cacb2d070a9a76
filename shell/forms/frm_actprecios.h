#pragma once
// frm_actprecios "A.B.M. Precios": installs one update package by its label.
// The first two letters choose the route (updateRoute): whether the package
// is looked for in \BASE, where it is copied and unpacked, and which import
// follows. The form closes when "Procesar" ends, whatever the outcome.
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/archive/archive.h"

namespace korvex::shell::forms {

enum class AfterUnpack { Nothing, DrugImport, PerfumeryImport, InsurerMerge };

struct UpdateRoute {
    std::string prefix;
    bool lookInBase = true;
    std::string copyFolder;    // Windows-style; the package keeps its name
    std::string unpackFolder;  // Windows-style
    AfterUnpack then = AfterUnpack::Nothing;
};
// The route of a label (trailing blanks dropped), or nullopt for a label
// of fewer than two characters or a prefix no route has.
std::optional<UpdateRoute> updateRoute(const std::string& label);
// Letters, digits, "-" and "_" only: the label becomes a file name.
bool isPackageLabel(const std::string& label);

inline const QString kMalEscrito = QStringLiteral("Archivo mal Escrito..!!!");
inline const QString kMensajesDelSistemaUpdate = QStringLiteral("Mensajes del Sistema");

class frm_actprecios : public QWidget {
    Q_OBJECT
  public:
    explicit frm_actprecios(QWidget* parent = nullptr);

    // The unpacking: the dialog of zipxinterface unless a test puts another.
    using Unpack =
        std::function<archive::ExtractResult(const QString& file, const QString& folder)>;
    void setUnpack(Unpack unpack) { unpack_ = std::move(unpack); }

    QLineEdit* labelBox() const { return label_; }
    QPushButton* procesarButton() const { return procesar_; }
    const std::array<QLineEdit*, 8>& boxes() const { return boxes_; }

    void procesar();
    // The drug price import for PR, with the form's eight boxes enabled.
    void cambiaprecio();

  private:
    QLineEdit* label_;
    QPushButton* procesar_;
    QPushButton* cerrar_;
    std::array<QLineEdit*, 8> boxes_{};
    Unpack unpack_;
};

}  // namespace korvex::shell::forms
