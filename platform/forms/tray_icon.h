#pragma once
// Hiding a window behind a tray icon, where the desktop has a tray. Where it
// has none the window is minimised instead, so that it is never hidden with
// no way back.
#include <QIcon>
#include <QObject>

class QSystemTrayIcon;
class QWidget;

namespace korvex::forms {

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    TrayIcon(QWidget* window, const QIcon& icon, const QString& toolTip);
    ~TrayIcon() override;

    static bool trayAvailable();
    // Hides the window behind the icon, or minimises it without a tray.
    void hideWindow();
    // Shows the window again and takes the icon away.
    void restoreWindow();
    bool hidden() const { return hidden_; }
    // The icon and tip shown from now on (a warning while something is
    // wrong, the window's own again when it clears).
    void setStatus(const QIcon& icon, const QString& toolTip);
    const QString& toolTip() const { return toolTip_; }

  signals:
    void restored();

  private:
    QWidget* window_;
    QIcon icon_;
    QString toolTip_;
    QSystemTrayIcon* tray_ = nullptr;
    bool hidden_ = false;
};

}  // namespace korvex::forms
