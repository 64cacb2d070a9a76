/*
 * Swaps a window for a tray icon and back, minimising it where no tray exists; one icon object is
 * made on the first hide and reused by later hides, status changes and restores.
 */
#include "platform/forms/tray_icon.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace korvex::forms {

TrayIcon::TrayIcon(QWidget* window, const QIcon& icon, const QString& toolTip)
    : QObject(window), window_(window), icon_(icon), toolTip_(toolTip) {}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::hideWindow() {
    if (trayAvailable()) {
        if (!tray_) {
            tray_ = new QSystemTrayIcon(icon_, this);
            tray_->setToolTip(toolTip_);
            // Other reasons, such as the context-menu click, leave the window hidden.
            connect(tray_, &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason r) {
                        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
                            restoreWindow();
                        }
                    });
        }
        tray_->show();
        window_->hide();
    } else {
        window_->showMinimized();
    }
    hidden_ = true;
}

void TrayIcon::setStatus(const QIcon& icon, const QString& toolTip) {
    icon_ = icon;
    toolTip_ = toolTip;
    // Before the first hide no icon exists; the stored values then serve hideWindow when it builds
    // one.
    if (tray_) {
        tray_->setIcon(icon_);
        tray_->setToolTip(toolTip_);
    }
}

void TrayIcon::restoreWindow() {
    // tray_ is null when the window was only minimised.
    if (tray_) {
        tray_->hide();
    }
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
    hidden_ = false;
    emit restored();
}

}  // namespace korvex::forms
