#pragma once
// The engine settings: the conffis row in use, read once at start from the
// engine's own copy, and the folders and files the engine names.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/tables.h"
#include "platform/os/paths.h"

namespace korvex::engine {

inline constexpr std::string_view kEngineFolder = "c:\\korvex\\motorEpson\\";
inline constexpr std::string_view kWorkTable = "c:\\korvex\\motorEpson\\mimovim4";
inline constexpr std::string_view kSiteLines = "c:\\korvex\\motorEpson\\lineaSf";
inline constexpr std::string_view kTrayIconFile = "c:\\korvex\\motorEpson\\PRINT3.ico";
inline constexpr std::string_view kEpsonLibrary = "c:\\korvex\\motorEpson\\epsonlink";
inline constexpr std::string_view kHasarLibrary = "c:\\korvex\\motorEpson\\hasarlink7";
inline constexpr std::string_view kTriggerName = "FISCA001.FIS";

// Texts as stored (Windows-1252), trimmed where the engine trims them.
struct EngineSettings {
    std::string comn;       // puerto, as stored
    std::string velocidad;  // shown only
    std::string puntov;     // one digit
    std::string pprevta;    // one digit
    // The digits as stored: the engine starts only when each is one digit.
    std::string puntovText, pprevtaText;
    std::string rutfiscal;
    std::string rdbf;
    int tiempo = 0;  // milliseconds
    std::string sigla;
    std::string marca;
    std::string modelo;

    // rutfiscal followed directly by the trigger name, as the counter
    // program writes it (the folder text ends with a backslash).
    std::string lcinfile() const { return rutfiscal + std::string(kTriggerName); }
    // "000" + pprevta: the point of the pending pre-sales.
    std::string presalePoint() const { return "000" + pprevta; }
    // A table of the data folder, Windows-style ("\oldsys\prg\dbf\DIARIO").
    std::string dataTable(std::string_view name) const;
};

// The first row, in file order, whose marca is exactly "X"; nullopt when
// there is none. Throws TableError or PathError when the table cannot be read.
std::optional<EngineSettings> readSettings(const os::PathMapper& mapper,
                                           std::string_view conffis = tables::kEngineConffisPath);

}  // namespace korvex::engine
