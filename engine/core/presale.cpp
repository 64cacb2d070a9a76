/*
 * Gives expressions access by name to the texts of the loaded pre-sale and of the settings. One
 * table maps each name to a small function that copies the field out. namedValue calls that
 * function on real data, while knownName only asks whether the name is there, so expressions can
 * be checked before a pre-sale is loaded. As both read the same table, a name that passes the
 * check is also found at evaluation.
 */
#include "engine/core/presale.h"

#include <cctype>
#include <map>

#include "engine/core/settings.h"
#include "platform/os/case_fold.h"

namespace korvex::engine {

namespace {

using Getter = std::string (*)(const LoadedPresale&, const EngineSettings&);

// The texts a site line may name. Numbers are not offered: a buyer line is
// built from texts.
const std::map<std::string, Getter>& getters() {
    // Built at the first call and shared afterwards. Keys must be in upper case, because both
    // lookups fold the name before searching. The lambdas capture nothing, which is what lets them
    // convert to the plain Getter pointer.
    static const std::map<std::string, Getter> m{
        {"IDIANOM", [](const LoadedPresale& p, const EngineSettings&) { return p.idianom; }},
        {"IDIACUI", [](const LoadedPresale& p, const EngineSettings&) { return p.idiacui; }},
        {"IDIAFAC", [](const LoadedPresale& p, const EngineSettings&) { return p.idiafac; }},
        {"IDIATIVA", [](const LoadedPresale& p, const EngineSettings&) { return p.idiativa; }},
        {"NOMB", [](const LoadedPresale& p, const EngineSettings&) { return p.nomb; }},
        {"DOMI", [](const LoadedPresale& p, const EngineSettings&) { return p.domi; }},
        {"CDCL", [](const LoadedPresale& p, const EngineSettings&) { return p.cdcl; }},
        {"WCLINOM", [](const LoadedPresale& p, const EngineSettings&) { return p.wclinom; }},
        {"WCLIDOM", [](const LoadedPresale& p, const EngineSettings&) { return p.wclidom; }},
        {"WCLILOC", [](const LoadedPresale& p, const EngineSettings&) { return p.wcliloc; }},
        {"WCLITRAB", [](const LoadedPresale& p, const EngineSettings&) { return p.wclitrab; }},
        {"WCLICUIT", [](const LoadedPresale& p, const EngineSettings&) { return p.wclicuit; }},
        {"WVENCOD", [](const LoadedPresale& p, const EngineSettings&) { return p.wvencod; }},
        {"WVENNOM", [](const LoadedPresale& p, const EngineSettings&) { return p.wvennom; }},
        {"CDMU", [](const LoadedPresale& p, const EngineSettings&) { return p.cdmu; }},
        {"NOMMUT", [](const LoadedPresale& p, const EngineSettings&) { return p.nommut; }},
        {"VIST", [](const LoadedPresale& p, const EngineSettings&) { return p.vist; }},
        {"NOMBRE1", [](const LoadedPresale& p, const EngineSettings&) { return p.nombre1; }},
        {"NUMERO1", [](const LoadedPresale& p, const EngineSettings&) { return p.numero1; }},
        {"NROAUT", [](const LoadedPresale& p, const EngineSettings&) { return p.nroaut; }},
        {"WDIAPTEM", [](const LoadedPresale& p, const EngineSettings&) { return p.wdiaptem; }},
        {"COMN", [](const LoadedPresale&, const EngineSettings& s) { return s.comn; }},
        {"PUNTOV", [](const LoadedPresale&, const EngineSettings& s) { return s.puntov; }},
        {"PPREVTA", [](const LoadedPresale&, const EngineSettings& s) { return s.pprevta; }},
        {"SIGLA", [](const LoadedPresale&, const EngineSettings& s) { return s.sigla; }},
        {"MODELO", [](const LoadedPresale&, const EngineSettings& s) { return s.modelo; }},
    };
    return m;
}

}  // namespace

std::optional<std::string> namedValue(const LoadedPresale& p, const EngineSettings& s,
                                      std::string_view name) {
    // "nomb" and "Nomb" both reach NOMB. An empty field comes back as an empty text; nullopt means
    // only that the table lacks the name.
    auto it = getters().find(os::upperAscii(name));
    if (it == getters().end())
        return std::nullopt;
    return it->second(p, s);
}

std::optional<std::string> knownName(std::string_view name) {
    if (getters().count(os::upperAscii(name)) == 0)
        return std::nullopt;
    // The empty text says the name exists and nothing about its value. The signature fits
    // ValueLookup, so this function can serve as the lookup itself.
    return std::string();
}

}  // namespace korvex::engine
