#pragma once
// The about box `frm_acercade`: the maker's logo, the maker's name, "de", the
// owner's name, the version label and "Cerrar", over the gradient
// background. Maker, owner and logo are settings (AboutSettings).
#include <QWidget>

namespace korvex::forms {

inline const QString kKorvexVersion = QStringLiteral("Version Beta  2011-2012 TODO IMPRESORAS");
inline const QString kQuillonVersion = QStringLiteral("Version Beta  2008.1 TODO IMPRESORAS");

struct AboutSettings {
    QString maker;
    QString owner;
    QString logo;  // picture file; none shown when missing

    // From the program's settings: keys about/maker, about/owner, about/logo.
    static AboutSettings load();
};

class frm_acercade : public QWidget {
    Q_OBJECT
  public:
    frm_acercade(const AboutSettings& settings, const QString& version = kKorvexVersion,
                 QWidget* parent = nullptr);

    // Modeless, centred on `mainWindow` (or the screen).
    void showCentered(QWidget* mainWindow);
};

}  // namespace korvex::forms
