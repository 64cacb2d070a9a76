/*
 * Builds the engine settings from the first marked conffis row, trimming the folders and the
 * sigla, and joins table names to the data folder.
 */
#include "engine/core/settings.h"

#include "engine/core/tables.h"
#include "platform/table/value.h"

namespace korvex::engine {

std::string EngineSettings::dataTable(std::string_view name) const {
    // An empty rdbf gets no separator, so the bare name comes back; "c:\data" and "DIARIO" give
    // "c:\data\DIARIO".
    std::string p = rdbf;
    if (!p.empty() && p.back() != '\\')
        p += '\\';
    return p + std::string(name);
}

std::optional<EngineSettings> readSettings(const os::PathMapper& mapper, std::string_view conffis) {
    auto row =
        tables::readConffis(mapper.mapFile(conffis, ".dbf"), tables::ConffisRow::FirstMarked);
    if (!row)
        return std::nullopt;
    EngineSettings s;
    s.comn = row->puerto;
    s.velocidad = row->velocidad;
    // A blank digit has already become 0 here; puntovText keeps the difference.
    s.puntov = std::to_string(row->puntov);
    s.pprevta = std::to_string(row->pprevta);
    s.puntovText = row->puntovText;
    s.pprevtaText = row->pprevtaText;
    s.rutfiscal = std::string(table::trim(row->rutafiscal));
    s.rdbf = std::string(table::trim(row->rutadbf));
    s.tiempo = row->tiempo;
    s.sigla = std::string(table::trim(row->sigla));
    s.marca = row->marca;
    s.modelo = row->modelo;
    return s;
}

}  // namespace korvex::engine
