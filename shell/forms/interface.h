#pragma once
// The dialog `interface` "Gestor de respaldo en Zip" over one `zip` object,
// and its entry program `zipxinterface`. Only "Descomprimir" is visible;
// "Comprimir" and "Cerrar" are built and hidden.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "shell/core/zip.h"

namespace korvex::shell::forms {

class interface : public QDialog {
    Q_OBJECT
  public:
    explicit interface(QWidget* parent = nullptr);

    shell::zip& zipObject() { return zip_; }
    // Whether "Descomprimir" ran the unpacking (not only its messages).
    bool unpacked() const { return unpacked_; }

    QTabWidget* pages() const { return pages_; }
    QLineEdit* origen() const { return origen_; }
    QLineEdit* destino() const { return destino_; }
    QPushButton* descomprimirButton() const { return descomprimir_; }
    QPushButton* comprimirButton() const { return comprimir_; }
    QPushButton* origenPicker() const { return origenPick_; }
    QComboBox* sobrescribir() const { return sobrescribir_; }
    QComboBox* metodo() const { return metodo_; }
    QListWidget* incluir() const { return incluir_; }
    QListWidget* excluir() const { return excluir_; }
    QLineEdit* zipDestino() const { return zipDestino_; }
    QLineEdit* comentario() const { return comentario_; }

    void descomprimir();
    void comprimir();

  private:
    QWidget* descompresionPage();
    QWidget* opcionesPage();
    QWidget* compresionPage();
    QWidget* listBox(const QString& title, QListWidget*& list);
    void setControlsEnabled(bool on);

    shell::zip zip_;
    bool unpacked_ = false;
    QTabWidget* pages_;
    QLineEdit* origen_ = nullptr;
    QLineEdit* destino_ = nullptr;
    QPushButton* origenPick_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* metodo_ = nullptr;
    QComboBox* sobrescribir_ = nullptr;
    QLineEdit* zipDestino_ = nullptr;
    QLineEdit* comentario_ = nullptr;
    QListWidget* incluir_ = nullptr;
    QListWidget* excluir_ = nullptr;
    QPushButton* comprimir_;
    QPushButton* descomprimir_;
    QPushButton* cerrar_;
};

// `zipxinterface FILE FOLDER`: the dialog, modal, with "Origen" set to
// "\BASE\" + `packageFile` and "Destino" to `folder`; returns when it
// closes, with what the unpacking wrote (nothing when it did not run).
archive::ExtractResult zipxinterface(const QString& packageFile, const QString& folder,
                                     QWidget* parent = nullptr);

}  // namespace korvex::shell::forms
