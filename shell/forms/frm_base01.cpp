/*
 * Builds a small window that shows, in read-only boxes, the error number and table file name it
 * was constructed with; nothing is looked up or changed here, and Cerrar only closes it.
 */
#include "shell/forms/frm_base01.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvex::shell::forms {

frm_base01::frm_base01(long errorNumber, const QString& tableFile, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frm_base01"));
    // Closing also deletes the form, so it must be created with new, and its opener must not use
    // the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Errores en Control de Tablas"));
    auto* grid = new QGridLayout(this);
    auto* heading = new QLabel(QStringLiteral("BASE DE DATOS FUERA DE SEVICIO"), this);
    grid->addWidget(heading, 0, 0, 1, 2);
    number_ = new QLineEdit(QString::number(errorNumber), this);
    number_->setReadOnly(true);
    table_ = new QLineEdit(tableFile, this);
    table_->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Número de Error"), this), 1, 0);
    grid->addWidget(number_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nombre de la Tabla"), this), 2, 0);
    grid->addWidget(table_, 2, 1);
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    grid->addWidget(cerrar_, 3, 1, Qt::AlignRight);
    connect(cerrar_, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace korvex::shell::forms
