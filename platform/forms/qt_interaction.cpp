/*
 * Puts the program's questions, notices, file choices and printing on screen as Qt windows. Most
 * calls build a dialog on the stack over the active window, block in exec() and turn its outcome
 * into an Answer or an optional that is empty when the user left. notice() and progress() return
 * while their window is still up. Printer choice, page setup, preview and printing share the one
 * printer kept by printer(), so a setting made in one carries to the next.
 */
#include "platform/forms/qt_interaction.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

#include "platform/forms/data_grid.h"
#include "platform/report/renderer.h"

namespace korvex::forms {

namespace {

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* activeParent() {
    return QApplication::activeWindow();
}

QMessageBox::StandardButton standardButton(Answer a) {
    switch (a) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Retry:
            return QMessageBox::Retry;
    }
    // Reached only by a value outside the enumeration.
    return QMessageBox::Ok;
}

// A frameless box that goes on the first key or mouse button.
class WaitBox : public QDialog {
  public:
    explicit WaitBox(const QString& text)
        : QDialog(activeParent(), Qt::Dialog | Qt::FramelessWindowHint) {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setMargin(12);
        layout->addWidget(label);
        setFrameStyle();
    }

  protected:
    // The key is not handed to QDialog, so Esc closes the box with the same result as any other
    // key.
    void keyPressEvent(QKeyEvent*) override { accept(); }
    void mousePressEvent(QMouseEvent*) override { accept(); }

  private:
    void setFrameStyle() { setStyleSheet(QStringLiteral("QDialog { border: 1px solid black; }")); }
};

// The pop-up pick list: no close box; Enter or a double click picks, Esc leaves.
class PickBox : public QDialog {
  public:
    PickBox(const QString& title, const QStringList& entries, int current)
        : QDialog(activeParent(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        list_->addItems(entries);
        // An index outside the list, such as -1, asks for no preselection.
        if (current >= 0 && current < entries.size()) {
            list_->setCurrentRow(current);
        }
        layout->addWidget(list_);
        connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    }
    // -1 when no row is current, as in an empty list; pickList() tests for it.
    int chosen() const { return list_->currentRow(); }

  private:
    QListWidget* list_;
};

}  // namespace

QtInteraction::QtInteraction() = default;
QtInteraction::~QtInteraction() = default;

QPrinter& QtInteraction::printer() {
    if (!printer_) {
        // Created at the first use and kept for the life of this object.
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *printer_;
}

namespace {

// The boxes of message() and timedMessage().
void setUp(QMessageBox& mb, const MessageBox& box);
// Declared ahead because timedMessage() and message() use them before their definitions further
// down.
Answer answerOf(int button, const MessageBox& box);

class QtProgress : public ProgressWindow {
  public:
    explicit QtProgress(const QString& title) : dialog_(activeParent()) {
        dialog_.setWindowTitle(title);
        // A null button removes Cancel: the work has no way to be told of one through this window.
        dialog_.setCancelButton(nullptr);
        dialog_.setWindowModality(Qt::ApplicationModal);
        // QProgressDialog otherwise holds itself back for some seconds before it appears.
        dialog_.setMinimumDuration(0);
        // Without these two the dialog would reset and hide itself on reaching its maximum, though
        // the work may go on with another stage. It stays until its owner destroys it.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // Minimum and maximum both 0 show a busy bar until update() brings a real maximum.
        dialog_.setRange(0, 0);
        dialog_.show();
        // Started with the window, so even a first update within 100 ms is dropped unless it is
        // the final one.
        clock_.start();
    }
    // The final value is let through whatever the clock says. With 40 ms since the last repaint,
    // 10 of 200 is dropped while 200 of 200 is shown; otherwise the bar could stop short of its
    // end.
    void update(const QString& text, long value, long maximum) override {
        // Repainted at most every 100 ms: the work, not the window, sets the pace.
        if (clock_.isValid() && clock_.elapsed() < 100 && value != maximum)
            return;
        clock_.restart();
        dialog_.setLabelText(text);
        // The maximum goes first, because a progress bar ignores a value beyond its maximum. Both
        // are capped at INT_MAX before the cast: where long has 64 bits, 3000000000 becomes
        // 2147483647 instead of turning negative.
        dialog_.setMaximum(static_cast<int>(std::min<long>(maximum, INT_MAX)));
        dialog_.setValue(static_cast<int>(std::min<long>(value, INT_MAX)));
        // The work runs on the event-loop thread, so nothing is painted unless events are turned
        // here. This call leaves keys and clicks queued for later.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

  private:
    QProgressDialog dialog_;
    QElapsedTimer clock_;
};

}  // namespace

// The caller owns the window; it disappears when the pointer is destroyed.
std::unique_ptr<ProgressWindow> QtInteraction::progress(const QString& title) {
    return std::make_unique<QtProgress>(title);
}

void QtInteraction::timedMessage(const MessageBox& box, int milliseconds) {
    QMessageBox mb(activeParent());
    setUp(mb, box);
    // The box is the timer's context object: if the user answers first, mb is destroyed and the
    // timer never runs its lambda, so the captured reference cannot dangle.
    QTimer::singleShot(milliseconds, &mb, [&mb] { mb.done(QMessageBox::Ok); });
    mb.exec();
}

std::optional<QString> QtInteraction::inputText(const QString& title, const QString& prompt,
                                                const QString& preset) {
    bool ok = false;
    QString text =
        QInputDialog::getText(activeParent(), title, prompt, QLineEdit::Normal, preset, &ok);
    // `ok` tells Cancel from an empty text that was confirmed; the latter comes back as an empty
    // string, not as nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtInteraction::saveFile(const QString& caption, const QString& folder,
                                               const QString& mask) {
    QString file = QFileDialog::getSaveFileName(activeParent(), caption, folder, mask);
    // Qt returns an empty name when the dialog is cancelled.
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

Answer QtInteraction::message(const MessageBox& box) {
    QMessageBox mb(activeParent());
    setUp(mb, box);
    return answerOf(mb.exec(), box);
}

namespace {

void setUp(QMessageBox& mb, const MessageBox& box) {
    mb.setWindowTitle(box.title);
    mb.setText(box.text);
    switch (box.icon) {
        case Icon::None:
            mb.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            mb.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            mb.setIcon(QMessageBox::Warning);
            break;
        case Icon::Critical:
            mb.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            mb.setIcon(QMessageBox::Question);
            break;
    }
    switch (box.buttons) {
        case Buttons::Ok:
            mb.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::OkCancel:
            mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::RetryCancel:
            mb.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        case Buttons::YesNoCancel:
            mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // With three buttons, Esc must mean neither Yes nor No.
            mb.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    // Must follow setStandardButtons(): the default is looked up among the buttons already in the
    // box, and an answer whose button is not there changes nothing.
    mb.setDefaultButton(standardButton(box.defaultAnswer));
}

Answer answerOf(int button, const MessageBox& box) {
    switch (button) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Retry:
            return Answer::Retry;
        // Ok has no case of its own and ends here. For the boxes with No or Cancel among Yes
        // choices, an unexpected code counts as the negative answer and never as Yes.
        default:
            if (box.buttons == Buttons::YesNoCancel)
                return Answer::Cancel;
            return box.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

}  // namespace

// Blocks until a key or a mouse press in the box ends exec().
void QtInteraction::waitMessage(const QString& text) {
    WaitBox box(text);
    box.exec();
}

void QtInteraction::notice(const QString& text, int milliseconds) {
    auto* label = new QLabel(text, activeParent(), Qt::ToolTip);
    // Nobody keeps a pointer to the label, so closing it must also free it. The timer below has
    // the label as its context and is dropped if the parent destroys the label first.
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setMargin(8);
    label->show();
    QTimer::singleShot(milliseconds, label, &QWidget::close);
}

std::optional<int> QtInteraction::pickList(const QString& title, const QStringList& entries,
                                           int current) {
    PickBox box(title, entries, current);
    // Accepted alone is not enough: without a current row the index would be -1, which must not
    // reach the caller as a choice.
    if (box.exec() != QDialog::Accepted || box.chosen() < 0) {
        return std::nullopt;
    }
    return box.chosen();
}

std::optional<QString> QtInteraction::openFile(const QString& caption, const QString& folder,
                                               const QString& mask) {
    QString file = QFileDialog::getOpenFileName(activeParent(), caption, folder, mask);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

std::optional<QString> QtInteraction::chooseFolder(const QString& caption, const QString& start) {
    QString dir = QFileDialog::getExistingDirectory(activeParent(), caption, start);
    if (dir.isEmpty()) {
        return std::nullopt;
    }
    return dir;
}

bool QtInteraction::choosePrinter() {
    // The dialog writes its settings into the shared printer, where preview() and print() find
    // them.
    QPrintDialog dialog(&printer(), activeParent());
    return dialog.exec() == QDialog::Accepted;
}

bool QtInteraction::pageSetup() {
    QPageSetupDialog dialog(&printer(), activeParent());
    return dialog.exec() == QDialog::Accepted;
}

void QtInteraction::browse(const QString& title, const report::Dataset& rows) {
    QDialog dialog(activeParent());
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new DataGrid(&dialog);
    // The grid works on the caller's rows through a pointer. That holds because exec() blocks and
    // the grid, a child of the dialog, is gone when this method returns.
    grid->setDataset(&rows);
    layout->addWidget(grid);
    dialog.resize(720, 420);
    dialog.exec();
}

void QtInteraction::browseEditable(const QString& title, report::EditableDataset& rows) {
    QDialog dialog(activeParent());
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new DataGrid(&dialog);
    // Unlike browse(), the grid gets a dataset it can change, so edits go to the caller's rows and
    // there is no cancel step here to take them back.
    grid->setEditableDataset(&rows);
    layout->addWidget(grid);
    dialog.resize(720, 420);
    dialog.exec();
}

void QtInteraction::preview(const report::Document& doc) {
    QPrintPreviewDialog dialog(&printer(), activeParent());
    // The preview asks for its pages again whenever its layout or page settings change, and each
    // request renders the whole document anew. Capturing doc by reference works because the
    // requests come while exec() is running.
    dialog.setWindowTitle(QString::fromStdString(doc.name));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc](QPrinter* p) { report::Renderer::print(doc, *p); });
    dialog.exec();
}

bool QtInteraction::print(const report::Document& doc, QString* error) {
    return report::Renderer::print(doc, printer(), error);
}

}  // namespace korvex::forms
