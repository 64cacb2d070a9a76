#include "shell/forms/form_registry.h"

#include <QApplication>
#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace korvex::shell::forms {

bool FormRegistry::Less::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

void FormRegistry::add(std::string name, FormFactory factory) {
    factories_.insert_or_assign(std::move(name), std::move(factory));
}

bool FormRegistry::has(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

QWidget* FormRegistry::open(std::string_view name, QWidget* mainWindow) const {
    auto it = factories_.find(name);
    if (it == factories_.end())
        return nullptr;
    QWidget* w = it->second(mainWindow);
    if (!w)
        return nullptr;
    if (!w->parentWidget() && mainWindow)
        w->setParent(mainWindow, w->windowFlags() | Qt::Window);
    w->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!w->isVisible())
        w->show();
    return w;
}

void FormRegistry::addProgram(std::string name, ProgramFactory factory) {
    programs_.insert_or_assign(std::move(name), std::move(factory));
}

bool FormRegistry::hasProgram(std::string_view name) const {
    return programs_.find(name) != programs_.end();
}

QWidget* FormRegistry::run(std::string_view name, const QStringList& arguments) const {
    if (auto it = programs_.find(name); it != programs_.end()) {
        QWidget* w = it->second(arguments);
        if (w) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            if (!w->isVisible())
                w->show();
        }
        return w;
    }
    if (!has(name))
        throw std::out_of_range("no program or form named " + std::string(name));
    if (!arguments.isEmpty())
        throw std::invalid_argument("the form " + std::string(name) + " takes no arguments");
    return open(name, nullptr);
}

FormRegistry& formRegistry() {
    static FormRegistry registry;
    return registry;
}

bool isFormOpen(std::string_view name) {
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QWidgetList all = QApplication::allWidgets();
    return std::any_of(all.begin(), all.end(), [&](QWidget* w) {
        return w->isWindow() && w->isVisible() &&
               w->objectName().compare(n, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace korvex::shell::forms
