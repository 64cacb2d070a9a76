/*
 * Finds the folder of the data tables and opens what the forms need from it. traceDataFolder takes
 * the folder from the printer configuration; a caller hands that text to TraceShared, which opens
 * the shared tables under it. exclusiveWorkTable is independent of that folder, because its path
 * is fixed. Failures the operator can act on end in a message and nullopt, while the remaining
 * table errors are thrown to the caller.
 */
#include "purchasing/forms/trace_site.h"

#include "engine/core/tables.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "platform/table/value.h"
#include "purchasing/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "stock/core/tables.h"

namespace korvex::purchasing::forms {

using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;

namespace {

// The folder is a Windows-style text, so it is joined with a backslash first and the whole path is
// mapped afterwards.
std::filesystem::path inFolder(const std::string& folder, const char* name) {
    return os::paths().mapFile(folder + "\\" + name, ".dbf");
}

}  // namespace

std::optional<std::string> traceDataFolder() {
    std::optional<engine::tables::PrinterSetup> setup;
    try {
        setup = engine::tables::readConffis(
            os::paths().mapFile(engine::tables::kDataConffisPath, ".dbf"),
            engine::tables::ConffisRow::FirstMarked);
    } catch (const table::TableError& e) {
        // An unreadable configuration is logged as well as shown; the two refusals further down
        // are only shown.
        shell::forms::logSkippedWrite("traceability", static_cast<long>(e.code()),
                                      std::string("CONFFIS.DBF cannot be read: ") + e.what());
        interaction().tell(QStringLiteral("NO SE PUEDE LEER LA CONFIGURACION DE LA IMPRESORA "
                                          "(CONFFIS)"),
                           kMensajesDelSistema);
        return std::nullopt;
    }
    if (!setup) {
        interaction().tell(QStringLiteral("NINGUNA IMPRESORA ESTA MARCADA CON X EN LA "
                                          "CONFIGURACION: NO SE SABE DONDE ESTAN LOS DATOS"),
                           kMensajesDelSistema);
        return std::nullopt;
    }
    // Trimmed before the test, so a field holding nothing but blanks counts as no folder.
    std::string folder(table::trim(setup->rutadbf));
    if (folder.empty()) {
        interaction().tell(QStringLiteral("LA IMPRESORA MARCADA NO TIENE RUTA SERVIDOR: NO SE "
                                          "SABE DONDE ESTAN LOS DATOS"),
                           kMensajesDelSistema);
        return std::nullopt;
    }
    return folder;
}

// No error is caught here: if one table fails to open, the constructor throws and the tables
// already opened are destroyed with it.
TraceShared::TraceShared(const std::string& folder)
    : stock(table::Table::open(inFolder(folder, "STOCK"), stock::tables::stock())),
      critico(table::Table::open(inFolder(folder, "CRITICO"), stock::tables::critico())),
      prmalote(table::Table::open(inFolder(folder, "PRMALOTE"), tables::prmalote())) {}

std::optional<table::Table> exclusiveWorkTable(const table::TableDef& def) {
    const std::filesystem::path file = os::paths().mapFile("c:\\korvex\\data\\" + def.name, ".dbf");
    try {
        // An existing file is opened as it stands, so rows left by an earlier use are still in it.
        if (!std::filesystem::exists(file))
            table::Table::create(file, def);
        return table::Table::open(file, table::OpenMode::Exclusive);
    } catch (const table::TableError& e) {
        // Only a table held elsewhere becomes a message; any other table error goes on to the
        // caller.
        if (e.code() != table::ErrorCode::HeldExclusively)
            throw;
        interaction().tell(QStringLiteral("LA TABLA DE TRABAJO %1 ESTA EN USO EN OTRA VENTANA: "
                                          "CIERRELA Y VUELVA A INTENTAR")
                               .arg(QString::fromStdString(def.name)),
                           kMensajesDelSistema);
        return std::nullopt;
    }
}

}  // namespace korvex::purchasing::forms
