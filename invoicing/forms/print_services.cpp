/*
 * Supplies the forms' print actions with a driver loader, an error log and message boxes, and
 * keeps two actions from running at once. The services and the busy flag are function-local
 * statics shared by the whole program. A print action first asks mayStart, then holds a
 * PrintingScope while its sequence talks to the printer, and tells the outcome once the scope has
 * ended. Printers come wrapped, so that their calls run on a worker thread while the caller waits
 * with its event loop turning; that turning is why the form must be locked meanwhile.
 */
#include "invoicing/forms/print_services.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "platform/forms/interaction.h"
#include "platform/forms/off_event_loop.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::invoicing::forms {

namespace {

// Starts with an empty loader and no reporter, which printerLoader() and errorLog() read as the
// defaults.
PrintServices& current() {
    static PrintServices s{{}, nullptr};
    return s;
}

// Set and cleared by PrintingScope, read by mayStart.
bool& printing() {
    static bool on = false;
    return on;
}

// Keeps a form open while it prints: the form and the sequence under way
// would be destroyed by its close.
class CloseRefused : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close)
            return false;
        // Returning true only keeps the event from the form; the ignore is what makes
        // QWidget::close() give up and leave the window open.
        e->ignore();
        return true;
    }
};

// Every call on the worker; the library is loaded and the printer made on
// the caller's thread (a LoadError reaches the caller's error boundary as
// before).
class OffEventLoopPrinter : public extlib::FiscalPrinter {
  public:
    explicit OffEventLoopPrinter(std::unique_ptr<extlib::FiscalPrinter> inner)
        : inner_(std::move(inner)) {}
    ~OffEventLoopPrinter() override {
        // An unreleased library is released by its destructor: on the worker
        // too, which may close a port still open.
        worker_.run([this] { inner_.reset(); });
    }

    // The lambda may take its arguments by reference, here and below, because run hands back the
    // result and so returns only after the call has ended.
    int open(std::string_view port, int speed) override {
        return worker_.run([&] { return inner_->open(port, speed); });
    }
    // The one call that does not go through the worker; it is answered on the caller's thread.
    extlib::PortFailure openFailure() const override { return inner_->openFailure(); }
    int trace(int flag) override {
        return worker_.run([&] { return inner_->trace(flag); });
    }
    int setLog(std::string_view path) override {
        return worker_.run([&] { return inner_->setLog(path); });
    }
    int write(std::string_view text) override {
        return worker_.run([&] { return inner_->write(text); });
    }
    std::string read(int field) override {
        return worker_.run([&] { return inner_->read(field); });
    }
    int printerStatus() override {
        return worker_.run([&] { return inner_->printerStatus(); });
    }
    int fiscalStatus() override {
        return worker_.run([&] { return inner_->fiscalStatus(); });
    }
    bool printerBit(int n) override {
        return worker_.run([&] { return inner_->printerBit(n); });
    }
    bool fiscalBit(int n) override {
        return worker_.run([&] { return inner_->fiscalBit(n); });
    }
    int close(std::optional<int> handle) override {
        return worker_.run([&] { return inner_->close(handle); });
    }
    void release() override {
        worker_.run([&] { inner_->release(); });
    }

  private:
    std::unique_ptr<extlib::FiscalPrinter> inner_;
    // Declared after inner_, so it is destroyed first; the destructor body must therefore empty
    // inner_ while the worker still exists.
    korvex::forms::OffEventLoop worker_;
};

}  // namespace

PrintServices printServices() {
    return current();
}

// Hands back the old services so that the caller can reinstall them. The reporter is a bare
// pointer: its owner must keep it alive until it is replaced.
PrintServices setPrintServices(PrintServices s) {
    PrintServices before = current();
    current() = std::move(s);
    return before;
}

extlib::PrinterLoader printerLoader() {
    // The choice is made at this call; a loader already handed out keeps its driver source after a
    // later setPrintServices.
    return offEventLoopLoader(current().loader ? current().loader : extlib::libraryLoader());
}

extlib::PrinterLoader offEventLoopLoader(extlib::PrinterLoader inner) {
    return [inner =
                std::move(inner)](std::string_view path) -> std::unique_ptr<extlib::FiscalPrinter> {
        // inner(path) runs first, on the calling thread; if it throws, no wrapper and no worker
        // are made.
        return std::make_unique<OffEventLoopPrinter>(inner(path));
    };
}

// Only asks and tells; the flag is raised by the constructor, so a caller has to check here before
// it builds a scope.
bool PrintingScope::mayStart() {
    if (!printing())
        return true;
    korvex::forms::interaction().tell(QString::fromUtf8(kImpresoraOcupada),
                                      korvex::forms::kMensajeDelSistema,
                                      korvex::forms::Icon::Warning);
    return false;
}

PrintingScope::PrintingScope(QWidget* form, QLabel* status, const QString& text)
    : status_(status), closeFilter_(new CloseRefused(form)) {
    printing() = true;
    form->installEventFilter(closeFilter_);
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The status line stays on to be read. A dialog parented to the form is also a direct
        // child, but a window of its own, and is left usable.
        if (w == status_ || w->isWindow())
            continue;
        // The earlier state is kept so that a button that was already off is still off after
        // printing.
        off_.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    status_->setText(text);
}

PrintingScope::~PrintingScope() {
    for (auto [w, was] : off_)
        w->setEnabled(was);
    status_->clear();
    // Deleting the filter also removes it from the form, which can be closed again from here on.
    delete closeFilter_;
    printing() = false;
}

shell::ErrorLog& errorLog() {
    return current().reporter ? *current().reporter : shell::forms::sysErrLog();
}

void InteractionOperator::tell(const printing::Notice& n) {
    // A tone other than Information or Warning shows no icon.
    korvex::forms::Icon icon = korvex::forms::Icon::None;
    if (n.tone == printing::Tone::Information)
        icon = korvex::forms::Icon::Information;
    else if (n.tone == printing::Tone::Warning)
        icon = korvex::forms::Icon::Warning;
    korvex::forms::interaction().tell(QString::fromStdString(n.text),
                                      QString::fromStdString(n.title), icon);
}

// Does not ask mayStart itself: the caller does so before calling. It leaves closing the form to
// the caller too.
void printMemoryReport(QWidget* form, QLabel* status, const QString& statusText, const char* where,
                       const std::string& port,
                       const std::optional<printing::MemoryReport>& report) {
    if (!report) {
        // Nothing was sent: no "Terminado".
        korvex::forms::interaction().tell(QString::fromUtf8(printing::kNoLetterText), QString());
        return;
    }
    InteractionOperator op;
    printing::ServiceResult r;
    {
        // The scope covers the command alone. Notices sent through op appear while the form is
        // locked; the outcome below is told after the children are restored, which is why r is
        // declared outside the block.
        PrintingScope busy(form, status, statusText);
        r = printing::runServiceCommand({printerLoader(), &op, &errorLog(), where}, report->library,
                                        port, report->command);
    }
    if (r.status == printing::ServiceStatus::Accepted)
        korvex::forms::interaction().tell(QString::fromUtf8(printing::kMemoryReportDoneText),
                                          korvex::forms::kInformacionDelSistema,
                                          korvex::forms::Icon::Information);
    else
        korvex::forms::interaction().tell(QString::fromStdString(printing::serviceFailedText(
                                              r, printing::kMemoryReportFailedText)),
                                          korvex::forms::kMensajeDelSistema,
                                          korvex::forms::Icon::Warning);
}

}  // namespace korvex::invoicing::forms
