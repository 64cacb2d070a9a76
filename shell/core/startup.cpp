/*
 * Runs the start-up reads one by one, each turning its own failure into text in the result instead
 * of an exception, so the caller always gets an InstanceCheck or a Site back. The folder lists are
 * not stored: each call derives them from `camino`, and the error log's list extends the tables'
 * list.
 */
#include "shell/core/startup.h"

#include <exception>

#include "platform/table/operator_text.h"
#include "shell/core/code_table.h"
#include "shell/core/data_folder_map.h"
#include "shell/core/folders.h"

namespace korvex::shell {

InstanceCheck checkSingleInstance(std::string_view name) {
    InstanceCheck check;
    try {
        check.lock = os::InstanceLock::acquire(name);
        // Null without an exception means the lock is already held; when acquire throws, this line
        // is skipped and the flag stays false.
        check.alreadyRunning = check.lock == nullptr;
    } catch (const std::exception& e) {
        check.lockProblem = e.what();
    }
    return check;
}

std::string Site::defaultFolder() const {
    return camino.empty() ? std::string(kStartFolder) : camino;
}

std::vector<std::string> Site::tableFolders() const {
    std::vector<std::string> out{defaultFolder()};
    const auto& path = startupSearchPath();
    out.insert(out.end(), path.begin(), path.end());
    return out;
}

std::vector<std::string> Site::errorLogFolders() const {
    std::vector<std::string> out = tableFolders();
    out.emplace_back(kLegacyDataFolder);
    return out;
}

Site loadSite(const os::PathMapper& mapper) {
    Site site;
    try {
        std::vector<DataFolderRow> rows = readDataFolderMap(dataFolderMapFile(mapper));
        // A readable map with no rows leaves the fields empty and reports no problem, so
        // defaultFolder gives the start folder.
        if (!rows.empty()) {
            site.unidad = rows.front().unidad;
            site.ppath = rows.front().path;
            site.camino = rows.front().folder();
        }
    } catch (const std::exception& e) {
        site.problems.push_back("MAPPATH (" + std::string(kDataFolderMapPath) +
                                "): " + table::operatorText(e));
    }
    // Separate from the map's try: titles are still read when the map fails.
    try {
        CodeTable tabla = CodeTable::open(mapper.mapFile(kStartupCodeTablePath, ".dbf"));
        TitleLines titles = readTitleLines(tabla);
        site.rn1 = std::move(titles.rn1);
        site.rn2 = std::move(titles.rn2);
        site.rn3 = std::move(titles.rn3);
    } catch (const std::exception& e) {
        site.problems.push_back("TABLA (" + std::string(kStartupCodeTablePath) +
                                "): " + table::operatorText(e));
    }
    return site;
}

}  // namespace korvex::shell
