/*
 * Builds the about window from stored settings and shows it without blocking. Loading fills in
 * missing names, the constructor turns them into centred lines, and showCentered() sizes and
 * places the finished window.
 */
#include "platform/forms/frm_acercade.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include "platform/forms/degrades.h"

namespace korvex::forms {

AboutSettings AboutSettings::load(const QString& program, const QString& owner) {
    QSettings s;
    AboutSettings a{s.value(QStringLiteral("about/maker")).toString().trimmed(),
                    s.value(QStringLiteral("about/owner")).toString().trimmed(),
                    s.value(QStringLiteral("about/logo")).toString()};
    // Tested after trimming, so a setting of blanks counts as not set.
    if (a.maker.isEmpty())
        a.maker = program;
    if (a.owner.isEmpty())
        a.owner = owner.trimmed();
    return a;
}

frm_acercade::frm_acercade(const AboutSettings& settings, const QString& version, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frm_acercade"));
    setWindowTitle(QStringLiteral("Form1"));
    // Closing destroys the window: create it with new and do not use the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Made before the labels, which therefore lie above it; it stays outside the layout.
    degrades(this);
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(240, 120);
    logo->setAlignment(Qt::AlignCenter);
    QPixmap pic(settings.logo);
    // Without a readable picture the label stays blank but keeps its fixed size.
    if (!pic.isNull()) {
        logo->setPixmap(pic.scaled(logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    QStringList lines;
    if (!settings.maker.isEmpty())
        lines << settings.maker;
    if (!settings.maker.isEmpty() && !settings.owner.isEmpty())
        lines << QStringLiteral("de");
    if (!settings.owner.isEmpty())
        lines << settings.owner;
    lines << version;
    int n = 0;
    for (const QString& t : lines) {
        auto* l = new QLabel(t, this);
        // Numbered by position among the lines present: with both names the version is line4, with
        // only one it is line2.
        l->setObjectName(QStringLiteral("line%1").arg(++n));
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setObjectName(QStringLiteral("Cerrar"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

void frm_acercade::showCentered(QWidget* mainWindow) {
    // The final size must be known before the centre is worked out.
    adjustSize();
    QRect area = mainWindow
                     ? mainWindow->frameGeometry()
                     : (screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height()));
    // For a window of 300 by 200 the inner centre is (149, 99); around an area centred at (500,
    // 400) it moves to (351, 301).
    move(area.center() - rect().center());
    show();
}

}  // namespace korvex::forms
