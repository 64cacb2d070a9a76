#pragma once
// `frm_asignobases` ("Asignar Origen Bases"): the editor of the first row
// of the data-folder map. Its folder is chosen with the folder picker and
// written under the lock of the whole table; the program takes it as its
// data folder at its next start.
#include <QWidget>
#include <optional>

#include "platform/table/table.h"

class QLineEdit;
class QPushButton;

namespace korvex::shell::forms {

inline const QString kMapUpdated = QStringLiteral("Fue Actualizado el Origen de Datos");
inline const QString kMapLockRetry =
    QStringLiteral("INTENTANDO GRABAR.....MAPPATH.DBF..<ENTER>=ReIntenta <ESC>=Sale ");
inline const QString kMapNotWritten =
    QStringLiteral("MAPPATH.DBF está en uso en otro puesto: no se grabó el Origen de Datos.");
inline const QString kMapHasNoRow =
    QStringLiteral("MAPPATH.DBF no tiene filas: no se grabó el Origen de Datos.");
inline const QString kPathTooLong =
    QStringLiteral("La carpeta elegida tiene más de %1 caracteres y no entra en el Camino:\n%2");
inline const QString kPathOutside =
    QStringLiteral("La carpeta elegida no está en ninguna unidad del sistema:\n%1");

inline const QString kPathNotStorable =
    QStringLiteral("La carpeta elegida tiene caracteres que MAPPATH.DBF no puede guardar:\n%1");

class frm_asignobases : public QWidget {
    Q_OBJECT
  public:
    // Opens the map at its fixed path; TableError when it cannot be opened.
    explicit frm_asignobases(QWidget* parent = nullptr);

    QLineEdit* nivel() const { return nivel_; }
    QLineEdit* unidad() const { return unidad_; }
    QLineEdit* camino() const { return camino_; }
    QPushButton* elegir() const { return elegir_; }
    QPushButton* aceptar() const { return aceptar_; }
    QPushButton* cerrar() const { return cerrar_; }
    // The folder that "Aceptar" writes (UTF-8, as picked).
    const std::string& pending() const { return path_; }

  private:
    void pickFolder();
    void accept();
    std::optional<table::Table> map_;
    std::string path_;
    QLineEdit* nivel_;
    QLineEdit* unidad_;
    QLineEdit* camino_;
    QPushButton* elegir_;
    QPushButton* aceptar_;
    QPushButton* cerrar_;
};

}  // namespace korvex::shell::forms
