#pragma once
// The engine window "MOTOR FISCAL": the settings and the shift on show, the
// timer that polls for the trigger file, the printer buttons, and the tray
// icon that hides it when minimised.
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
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
    rudizadacalT(const os::PathMapper& mapper, shell::ErrorLog& log, Options options,
                 QWidget* parent = nullptr);
    ~rudizadacalT() override;

    // The window's start steps; starts the timer when the engine may tick.
    void start();
    // One timer tick; a tick asked for while one runs (the cycle runs off
    // the event-loop thread, and the window goes on painting meanwhile) is
    // dropped. Returns when the cycle has ended.
    void tick();
    bool ticking() const { return timer_.isActive(); }
    // The trigger folder is watched as well (the timer stays, for folders
    // whose changes the watcher never sees, such as network shares).
    bool watching() const { return !watcher_.directories().isEmpty(); }
    bool inCycle() const { return busy_; }
    // A message in the window's list, from any thread.
    void note(std::string_view text) { ui_.note(text); }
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
    // What the cycle does ("IMPRIMIENDO ...") or what keeps a pre-sale from
    // printing, until it clears; the tray icon warns with the same text.
    QLabel* Status;
    // Messages that do not stop the cycle, newest last.
    QPlainTextEdit* Notes;

  signals:
    void ended();

  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void closing(Closing kind, const char* where);
    void setButtonsEnabled(bool on);
    // Runs `work` on a thread of its own while the event loop turns here;
    // an error it throws goes to the error boundary as `where`.
    void offThread(const std::string& where, const std::function<void()>& work);
    void showStatus();
    // A change in the trigger folder: a tick now, or once the cycle ends.
    void triggerFolderChanged();

    FormsUi ui_;
    shell::ErrorLog& log_;
    Options options_;
    Engine engine_;
    QTimer timer_;
    QFileSystemWatcher watcher_;
    bool changedMeanwhile_ = false;
    const os::PathMapper& mapper_;
    bool busy_ = false;
    bool closeAsked_ = false;
    bool closed_ = false;
    QString blocked_, stage_;
    korvex::forms::TrayIcon* tray_;  // a child of the window
};

}  // namespace korvex::engine::forms
