#pragma once
// `frm_tablas` ("Control de Tablas "): opens each of the 48 data tables in
// turn along the folder of item 2 of the data-folder map, ticks those that
// opened and opens one `frm_base01` per table that did not, with the
// engine's error code; each failure is also a row of SYS_ERR. Runs once per
// opening of the form.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "shell/core/table_check.h"

class QLabel;

namespace korvex::forms {
class KorvexBar;
}

namespace korvex::shell::forms {

class frm_base01;

inline const QString kControlConcluido = QStringLiteral("CONTROL CONCLUIDO");

class frm_tablas : public QWidget {
    Q_OBJECT
  public:
    // Reads the data-folder map (TableError when it cannot be read);
    // `defs` gives each table's owner definition, for its index files.
    explicit frm_tablas(TableDefLookup defs, QWidget* parent = nullptr);

    korvex::forms::KorvexBar* bar() const { return bar_; }
    QLabel* tick(int i) const { return ticks_.at(i); }  // 0..47, in the check's order
    // The folders the tables are looked for in, in order.
    const std::vector<std::string>& folders() const { return folders_; }
    // The error windows this form opened, in order (those closed are null).
    const QList<QPointer<frm_base01>>& errorWindows() const { return errors_; }

  private:
    void runCheck();

    TableDefLookup defs_;
    std::vector<std::string> folders_;
    QList<QLabel*> ticks_;
    QList<QPointer<frm_base01>> errors_;
    korvex::forms::KorvexBar* bar_;
};

// The owners' definitions of the checked tables, from every subsystem.
TableDefLookup ownerTableDefs();

}  // namespace korvex::shell::forms
