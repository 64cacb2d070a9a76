#pragma once
// The engine window "MOTOR FISCAL": the settings and the shift on show, the
// timer that polls for the trigger file, the printer buttons, and the tray
// icon that hides it when minimised.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "engine/core/closings.h"
#include "engine/core/engine.h"
#include "engine/forms/forms_ui.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::forms {
class TrayIcon;
}

namespace korvex::engine::forms {

class rudizadacalT : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        extlib::PrinterLoader printers = extlib::libraryLoader();
        table::LockWait lockWait = eventLoopRetry();
        // The print procedures by printer code; the program adds each
        // model's procedures to the standard table.
        Dispatcher dispatcher = Dispatcher::standard();
    };
    rudizadacalT(const os::PathMapper& mapper, ErrorSink& log, Options options,
                 QWidget* parent = nullptr);
    ~rudizadacalT() override;

    // The window's start steps; starts the timer when the engine may tick.
    void start();
    // One timer tick; a tick asked for while one runs (a message box inside
    // it runs the event loop) is dropped.
    void tick();
    bool ticking() const { return timer_.isActive(); }
    bool inCycle() const { return busy_; }
    Engine& engine() { return engine_; }

    QLineEdit* Text1;       // Fecha Caja
    QLineEdit* Text2;       // Turno
    QLineEdit* Text3;       // Puerto
    QLineEdit* Text4;       // Velocidad
    QLineEdit* Text5;       // P.Vta
    QLineEdit* Text6;       // Tiempo
    QLineEdit* Text7;       // Modelo Impresor Fiscal
    QPushButton* Command1;  // Cerrar
    QPushButton* Command2;  // A cerca de
    QPushButton* Command3;  // Cierre X
    QPushButton* Command4;  // Cierre Z
    QPushButton* Command6;  // Cancelar

  signals:
    void ended();

  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void closing(Closing kind, const char* where);
    void setButtonsEnabled(bool on);

    FormsUi ui_;
    ErrorSink& log_;
    Options options_;
    Engine engine_;
    QTimer timer_;
    bool busy_ = false;
    bool closeAsked_ = false;
    korvex::forms::TrayIcon* tray_;  // a child of the window
};

}  // namespace korvex::engine::forms
