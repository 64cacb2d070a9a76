/*
 * Runs the engine behind a small window: cycles start from a timer or from a change in the watched
 * folder, and the buttons ask for closings. start() fills the boxes and sets the timer and the
 * watcher going only if the engine reports that it is ticking; both lead to tick(). Cycles and
 * closings run on a worker thread while the event loop turns, so busy_ admits one job at a time. A
 * folder change or a window close that comes meanwhile is noted in changedMeanwhile_ or
 * closeAsked_, which tick() looks at after its cycle. Messages return through the ui_ callbacks.
 */
#include "engine/forms/rudizadacalT.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <thread>

#include "engine/core/closings.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/frm_acercade.h"
#include "platform/forms/tray_icon.h"
#include "platform/os/codepage.h"
#include "platform/table/value.h"

namespace korvex::engine::forms {

namespace {

// Trailing padding is cut before the conversion to UTF-8, so the boxes do not show it.
QString fromTable(const std::string& bytes) {
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(bytes)));
}

// yyyymmdd becomes dd/mm/yyyy. Any other length gives an empty text, so a missing shift date
// leaves its box blank.
QString dmy(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8)
        return {};
    return QString::fromStdString(yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" +
                                  yyyymmdd.substr(0, 4));
}

// The box has no parent yet; it gets the window as its owner when the grid joins the window's
// layout.
QLineEdit* readOnlyBox(QGridLayout* grid, int row, const QString& label) {
    auto* box = new QLineEdit;
    box->setReadOnly(true);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

}  // namespace

// Members are built in the order the class declares them, so ui_ and options_ must be declared
// before engine_, which is given both here.
rudizadacalT::rudizadacalT(const os::PathMapper& mapper, shell::ErrorLog& log, Options options,
                           QWidget* parent)
    : QWidget(parent),
      log_(log),
      options_(std::move(options)),
      engine_(mapper, ui_, log, options_.dispatcher, options_.lockWait),
      mapper_(mapper) {
    setObjectName(QStringLiteral("rudizadacalT"));
    setWindowTitle(QStringLiteral("MOTOR FISCAL"));
    QString icon;
    // A path that cannot be mapped leaves the name empty and the standard icon is used: a missing
    // icon does not stop the engine.
    try {
        icon = QString::fromStdString(mapper.map(kTrayIconFile).string());
    } catch (const std::exception&) {
    }
    if (!icon.isEmpty() && QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    else
        setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Text1 = readOnlyBox(grid, 0, QStringLiteral("Fecha Caja"));
    Text2 = readOnlyBox(grid, 1, QStringLiteral("Turno"));
    Text3 = readOnlyBox(grid, 2, QStringLiteral("Puerto"));
    Text4 = readOnlyBox(grid, 3, QStringLiteral("Velocidad"));
    Text5 = readOnlyBox(grid, 4, QStringLiteral("P.Vta"));
    Text6 = readOnlyBox(grid, 5, QStringLiteral("Tiempo"));
    Text7 = readOnlyBox(grid, 6, QStringLiteral("Modelo Impresor Fiscal"));
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Motor Fiscal Epson - Hasar  Ver. 2014-2015")));

    Status = new QLabel;
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    layout->addWidget(Status);
    Notes = new QPlainTextEdit;
    Notes->setObjectName(QStringLiteral("Notes"));
    Notes->setReadOnly(true);
    // The oldest lines drop out beyond 200, so a window left open for long does not pile up text.
    Notes->setMaximumBlockCount(200);
    Notes->setFixedHeight(90);
    layout->addWidget(Notes);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    Command1 = button("Command1", QStringLiteral("Cerrar"));
    Command2 = button("Command2", QStringLiteral("A cerca de"));
    Command3 = button("Command3", QStringLiteral("Cierre X"));
    Command4 = button("Command4", QStringLiteral("Cierre Z"));
    Command6 = button("Command6", QStringLiteral("Cancelar"));
    Command6->setToolTip(QStringLiteral("\"Cancelar Comprobante Fiscal\""));
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] {
        if (!busy_)
            close();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        korvex::forms::guarded("rudizadacalT.Command2", [this] {
            auto* about = new korvex::forms::frm_acercade(
                korvex::forms::AboutSettings::load(QStringLiteral("QUILLON")),
                korvex::forms::kQuillonVersion);
            // The box deletes itself when closed, which is why no pointer to it is kept.
            about->setAttribute(Qt::WA_DeleteOnClose);
            about->showCentered(this);
        });
    });
    connect(Command3, &QPushButton::clicked, this,
            [this] { closing(Closing::X, "rudizadacalT.Command3"); });
    connect(Command4, &QPushButton::clicked, this,
            [this] { closing(Closing::Z, "rudizadacalT.Command4"); });
    connect(Command6, &QPushButton::clicked, this,
            [this] { closing(Closing::Cancel, "rudizadacalT.Command6"); });

    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { triggerFolderChanged(); });

    // Comes after the icon and the title are set, since it takes both from the window.
    tray_ = new korvex::forms::TrayIcon(this, windowIcon(), windowTitle());

    ui_.onNote = [this](const QString& text) {
        Notes->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) +
                               text);
    };
    ui_.onBlocked = [this](const QString& text) {
        blocked_ = text;
        showStatus();
        // An empty text means the block is over: the status is refreshed, but no blank line goes
        // to the notes.
        if (!text.isEmpty())
            ui_.onNote(text);
    };
    ui_.onStage = [this](const QString& text) {
        stage_ = text;
        showStatus();
    };
}

// A running stage hides the blocked text on the status line, and the block shows again once the
// stage is empty. The tray icon goes by the block alone, so its warning stays up during a stage.
void rudizadacalT::showStatus() {
    const QString& text = stage_.isEmpty() ? blocked_ : stage_;
    Status->setText(text);
    Status->setStyleSheet(stage_.isEmpty() && !blocked_.isEmpty()
                              ? QStringLiteral("color: #a00000; font-weight: bold;")
                              : QString());
    if (blocked_.isEmpty())
        tray_->setStatus(windowIcon(), windowTitle());
    else
        tray_->setStatus(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                         windowTitle() + QStringLiteral(": ") + blocked_);
}

void rudizadacalT::offThread(const std::string& where, const std::function<void()>& work) {
    // Paints, serves the timer (whose ticks are dropped meanwhile) and the
    // boxes the cycle shows.
    offEventLoop(where, work);
}

rudizadacalT::~rudizadacalT() = default;

void rudizadacalT::start() {
    korvex::forms::guarded("rudizadacalT.Load", [this] {
        StartResult r = engine_.start();
        // The settings are shown even if the engine is not ticking, so the operator can see what
        // was read.
        if (engine_.hasSettings()) {
            const EngineSettings& s = engine_.settings();
            Text3->setText(fromTable(s.comn));
            Text4->setText(fromTable(s.velocidad));
            Text5->setText(QString::fromStdString(s.puntov));
            Text6->setText(QString::number(s.tiempo));
            Text7->setText(fromTable(s.modelo));
        }
        Text1->setText(dmy(engine_.shift().turfec));
        Text2->setText(fromTable(engine_.shift().turope));
        if (r.ticking) {
            timer_.start(r.interval);
            // A dropped trigger is taken at once rather than at the next tick.
            std::error_code ec;
            std::filesystem::path folder = mapper_.map(engine_.settings().rutfiscal);
            // With an error code the test answers false instead of throwing. Without the folder
            // there is no watcher, and the timer alone starts the cycles.
            if (std::filesystem::is_directory(folder, ec))
                watcher_.addPath(QString::fromStdString(folder.string()));
        }
    });
    // On an available area of 1920 by 1040 at the origin, a 400 by 300 window goes to 959 - 199 =
    // 760 across and 519 - 149 = 370 down.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void rudizadacalT::setButtonsEnabled(bool on) {
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command6})
        b->setEnabled(on);
}

void rudizadacalT::triggerFolderChanged() {
    if (busy_) {
        changedMeanwhile_ = true;
        return;
    }
    // Lets the watcher's signal return before a cycle begins, since the cycle turns the event loop
    // itself.
    QTimer::singleShot(0, this, [this] { tick(); });
}

void rudizadacalT::tick() {
    // A tick during a job is dropped, not queued. closed_ stops a single-shot tick that was
    // already waiting when the window closed.
    if (busy_ || closed_)
        return;
    // Cleared before the cycle, not after it: a change that comes while the cycle runs must
    // survive to the test at the end.
    changedMeanwhile_ = false;
    busy_ = true;
    setButtonsEnabled(false);
    offThread("rudizadacalT.buscar_file", [this] { engine_.tick(); });
    setButtonsEnabled(true);
    busy_ = false;
    update();
    // busy_ is already false here; otherwise closeEvent() would put the close off again.
    if (closeAsked_) {
        close();
        return;
    }
    // The next pre-sale's trigger may have come during this cycle.
    if (changedMeanwhile_)
        QTimer::singleShot(0, this, [this] { tick(); });
}

// Shares busy_ with tick(), so a closing and a cycle cannot run at the same time.
void rudizadacalT::closing(Closing kind, const char* where) {
    if (busy_)
        return;
    busy_ = true;
    setButtonsEnabled(false);
    // Stays false if the closing throws, and the window then remains open.
    bool end = false;
    stage_ = QStringLiteral("IMPRIMIENDO...");
    showStatus();
    offThread(where, [&] {
        // A closing may be asked for without settings loaded; it then gets default ones.
        EngineSettings none;
        const EngineSettings& s = engine_.hasSettings() ? engine_.settings() : none;
        end = runClosing(kind, s, options_.printers, ui_, log_).endProgram;
    });
    stage_.clear();
    showStatus();
    setButtonsEnabled(true);
    busy_ = false;
    if (end)
        close();
}

// Minimising sends the window to the tray, once only thanks to hidden(). Where no tray is
// available there is no icon to bring it back, so leaving the minimised state restores it.
void rudizadacalT::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    // The timer goes on ticking behind the icon.
    if ((windowState() & Qt::WindowMinimized) && !tray_->hidden())
        tray_->hideWindow();
    else if (!(windowState() & Qt::WindowMinimized) && tray_->hidden() &&
             !korvex::forms::TrayIcon::trayAvailable())
        tray_->restoreWindow();
}

void rudizadacalT::closeEvent(QCloseEvent* e) {
    // A pre-sale half written back must not be cut off: the window goes
    // once the cycle ends.
    if (busy_) {
        closeAsked_ = true;
        e->ignore();
        return;
    }
    timer_.stop();
    // Qt prints a warning when removePaths gets an empty list, as it would if no folder was ever
    // watched.
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    // Stopping the timer does not cancel single-shot ticks already queued; this flag makes tick()
    // ignore them.
    closed_ = true;
    QWidget::closeEvent(e);
    emit ended();
}

}  // namespace korvex::engine::forms
