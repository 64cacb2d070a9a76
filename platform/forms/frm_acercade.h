#pragma once
// The about box `frm_acercade`: the maker's logo, the maker's name, "de", the
// owner's name, the version label and "Cerrar", over the gradient
// background. Maker, owner and logo are settings (AboutSettings); a site that
// has not set them still sees whose program this is and which one.
#include <QWidget>

namespace korvex::forms {

inline const QString kKorvexVersion = QStringLiteral("Version Beta  2011-2012 TODO IMPRESORAS");
inline const QString kQuillonVersion = QStringLiteral("Version Beta  2008.1 TODO IMPRESORAS");

struct AboutSettings {
    QString maker;
    QString owner;
    QString logo;  // picture file; none shown when missing

    // From the program's settings: keys about/maker, about/owner, about/logo.
    // A maker not set is `program`; an owner not set is `owner` (the site's
    // first title line), so a fresh site does not see a lone "de".
    static AboutSettings load(const QString& program = {}, const QString& owner = {});
};

// Lines with no text are left out, and "de" stands only between a maker and
// an owner.
class frm_acercade : public QWidget {
    Q_OBJECT
  public:
    frm_acercade(const AboutSettings& settings, const QString& version = kKorvexVersion,
                 QWidget* parent = nullptr);

    // Modeless, centred on `mainWindow` (or the screen).
    void showCentered(QWidget* mainWindow);
};

}  // namespace korvex::forms
