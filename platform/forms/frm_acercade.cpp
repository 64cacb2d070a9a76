#include "platform/forms/frm_acercade.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include "platform/forms/degrades.h"

namespace korvex::forms {

AboutSettings AboutSettings::load() {
    QSettings s;
    return {s.value(QStringLiteral("about/maker")).toString(),
            s.value(QStringLiteral("about/owner")).toString(),
            s.value(QStringLiteral("about/logo")).toString()};
}

frm_acercade::frm_acercade(const AboutSettings& settings, const QString& version, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frm_acercade"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    degrades(this);
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(240, 120);
    logo->setAlignment(Qt::AlignCenter);
    QPixmap pic(settings.logo);
    if (!pic.isNull()) {
        logo->setPixmap(pic.scaled(logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    int n = 0;
    for (const QString& t : {settings.maker, QStringLiteral("de"), settings.owner, version}) {
        auto* l = new QLabel(t, this);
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
    adjustSize();
    QRect area = mainWindow
                     ? mainWindow->frameGeometry()
                     : (screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height()));
    move(area.center() - rect().center());
    show();
}

}  // namespace korvex::forms
