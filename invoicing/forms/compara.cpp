/*
 * Wraps the pending pre-sale view of the legacy data folder in a local dataset and hands it to the
 * browse window, which must finish before the dataset goes away.
 */
#include "invoicing/forms/compara.h"

#include "invoicing/core/presale_view_pending.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "platform/report/table_dataset.h"
#include "shell/core/folders.h"

namespace korvex::invoicing::forms {

void compara() {
    const VoucherFolder legacy{&os::paths(), std::string(shell::kLegacyDataFolder)};
    const report::ResultDataset rows(pendingView(legacy, ViewOrder::AsFound));
    korvex::forms::interaction().browse(QString::fromUtf8(kComparaTitle), rows);
}

}  // namespace korvex::invoicing::forms
