/*
 * Builds the menu bar by walking the menu model once, in the constructor, and stores the actions
 * under dotted number paths so that they can be found again. Availability is settled from the
 * bottom up: the bars first, then the submenu or pad that holds them. Entries with a form go
 * through openForm, and a one-second timer refreshes the clock label; both run inside guarded().
 * The registry is held by reference and must outlive the window.
 */
#include "shell/forms/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "platform/forms/error_boundary.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "shell/forms/form_registry.h"

namespace korvex::shell::forms {

namespace {

// Builds the same dotted path that addBars stores: {3, 1, 2} gives "3.1.2". An empty list gives an
// empty string, which matches no entry.
std::string key(const std::vector<int>& numbers) {
    std::string k;
    for (int n : numbers)
        k += (k.empty() ? "" : ".") + std::to_string(n);
    return k;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

QString withMnemonic(const std::string& prompt, char hotKey) {
    // Doubled first, so that an ampersand in the prompt shows as a character; done after the
    // insertion, it would double the hot key's mark as well.
    QString text = q(prompt).replace(QLatin1Char('&'), QStringLiteral("&&"));
    int at = text.indexOf(QLatin1Char(hotKey), 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.insert(at, QLatin1Char('&'));
    return text;
}

MainWindow::MainWindow(const QString& caption, const std::vector<MenuPad>& menu,
                       const FormRegistry& registry, QWidget* parent)
    : QMainWindow(parent), registry_(registry) {
    setObjectName(QStringLiteral("korvex"));
    setWindowTitle(caption);
    setWindowIcon(QIcon());

    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("background"));
    background->setAlignment(Qt::AlignCenter);
    QFont big = background->font();
    big.setPointSize(20);
    background->setFont(big);
    try {
        QPixmap picture(
            q(os::paths().mapFile("c:\\KORVEX\\GRAPHICS\\KORVEX.jpg", ".jpg").string()));
        // QPixmap does not throw on a missing or unreadable file but comes out null, so this test
        // covers what the catch does not.
        if (!picture.isNull()) {
            background->setPixmap(picture);
            background->setScaledContents(true);
        }
    } catch (const os::PathError&) {
        // no picture: the plain background
    }
    setCentralWidget(background);

    for (const MenuPad& pad : menu) {
        // A pad with a form and no menu is itself the entry to click; its key is the bare pad
        // number, such as "10".
        if (pad.menuName.empty() && !pad.formPath.empty()) {
            QAction* a = menuBar()->addAction(withMnemonic(pad.prompt, pad.hotKey));
            std::string form = pad.form();
            a->setEnabled(registry_.has(form));
            connect(a, &QAction::triggered, this, [this, form] { openForm(form); });
            actions_[std::to_string(pad.number)] = a;
            continue;
        }
        QMenu* m = menuBar()->addMenu(withMnemonic(pad.prompt, pad.hotKey));
        m->setObjectName(q(pad.menuName));
        menus_[pad.number] = m;
        addBars(m, pad.bars, std::to_string(pad.number));
        // Must follow addBars, since it judges the bars by the state they were given there.
        disableWhenAllOff(m);
    }

    clock_ = new QLabel(this);
    statusBar()->addPermanentWidget(clock_);
    auto* timer = new QTimer(this);
    // guarded keeps an error of the clock from escaping into Qt's event loop, which exceptions
    // must not cross.
    connect(timer, &QTimer::timeout, this,
            [this] { korvex::forms::guarded("korvex.reloj", [this] { tick(); }); });
    timer->start(1000);
    // The timer first fires after a second; this call fills the label until then.
    tick();
}

void MainWindow::addBars(QMenu* menu, const std::vector<MenuBar>& bars, const std::string& prefix) {
    for (const MenuBar& bar : bars) {
        // Pad 3, bar 1 gives "3.1"; passed down as the prefix, it makes bar 2 of that submenu
        // "3.1.2".
        const std::string k = prefix + "." + std::to_string(bar.number);
        switch (bar.action) {
            case BarAction::Separator:
                menu->addSeparator();
                continue;
            case BarAction::Submenu: {
                QMenu* sub = menu->addMenu(q(bar.prompt));
                sub->setObjectName(q(bar.submenuName));
                actions_[k] = sub->menuAction();
                addBars(sub, bar.submenu, k);
                disableWhenAllOff(sub);
                continue;
            }
            default:
                break;
        }
        QAction* a = menu->addAction(q(bar.prompt));
        actions_[k] = a;
        if (!bar.statusText.empty())
            a->setStatusTip(q(bar.statusText));
        if (bar.action == BarAction::EndLoop) {
            // Ends the loop whatever the open forms say: none of them can
            // keep the program from ending.
            connect(a, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
        } else if (bar.action == BarAction::OpenForm) {
            std::string form = bar.form();
            a->setEnabled(registry_.has(form));
            connect(a, &QAction::triggered, this, [this, form] { openForm(form); });
            if (bar.unavailableWhileOpen) {
                // Tested again each time the menu is about to show, as the form may have opened or
                // closed since. With a as context, the connection ends when the action is deleted.
                connect(menu, &QMenu::aboutToShow, a, [this, a, form] {
                    a->setEnabled(registry_.has(form) && !isFormOpen(form));
                });
            }
        }
        // A bar with no action is shown as such: chosen, it would do
        // nothing.
        if (bar.action == BarAction::Nothing)
            a->setEnabled(false);
    }
}

void MainWindow::disableWhenAllOff(QMenu* menu) {
    // Availability as built: a bar off only while its form is open still
    // counts as on.
    const QList<QAction*> entries = menu->actions();
    // A menu that is empty or holds only separators counts as all off. A submenu counts as one
    // entry, so it has to be settled before its parent.
    const bool anyOn = std::any_of(entries.begin(), entries.end(),
                                   [](QAction* a) { return !a->isSeparator() && a->isEnabled(); });
    menu->menuAction()->setEnabled(anyOn);
}

void MainWindow::openForm(const std::string& form) {
    korvex::forms::guarded("menu." + form, [&] { registry_.open(form, this); });
}

void MainWindow::tick() {
    clock_->setText(q(os::clock().now().hhmmss()));
}

QAction* MainWindow::barAction(const std::vector<int>& numbers) const {
    auto it = actions_.find(key(numbers));
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainWindow::padMenu(int pad) const {
    auto it = menus_.find(pad);
    return it == menus_.end() ? nullptr : it->second;
}

}  // namespace korvex::shell::forms
