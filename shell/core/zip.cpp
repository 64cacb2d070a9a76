/*
 * Runs one unpacking or packing from the object's public settings: a run trims and checks them,
 * fills an options struct and hands it to the archive layer. A refusal to start is told through
 * `say` and returns 0, while an archive or path error caught during a run leaves its text in
 * `problem_`. The include and exclude lists are "|"-joined strings, which `agregar` extends and
 * `split` takes apart when packing starts.
 */
#include "shell/core/zip.h"

#include <algorithm>
#include <cctype>

#include "platform/os/case_fold.h"
#include "platform/os/paths.h"
#include "shell/core/folders.h"

namespace korvex::shell {

namespace fs = std::filesystem;

namespace {

// The lambda takes unsigned char because `isspace` is undefined for negative values, which
// accented bytes can be. An all-blank string is already empty after the first erase, so the second
// removes nothing.
std::string trim(std::string s) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    return s;
}

// Blank entries are dropped: "A| |B|" gives "A" and "B". After the last bar `start` equals the
// size, which `substr` still accepts.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t bar = list.find('|', start);
        std::string part =
            trim(list.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!part.empty())
            out.push_back(part);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}

}  // namespace

fs::path zip::local(const std::string& path) const {
    // A path of the system (drive letter or "\") goes through the mapping.
    const bool windows = (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
    return windows ? mapper_.map(path) : fs::path(path);
}

int zip::descomprimir() {
    // Cleared first, so that a refused run does not show the results of an earlier one.
    last_ = {};
    problem_.clear();
    const std::string source = trim(ArchivoZip);
    std::error_code ec;
    fs::path file;
    try {
        if (!source.empty())
            file = local(source);
    } catch (const os::PathError&) {
    }
    // A path that cannot be mapped leaves `file` empty and so gets the same message as a missing
    // file. Passing `ec` keeps the check from throwing.
    if (file.empty() || !fs::is_regular_file(file, ec)) {
        say({"Zip origen", "No ha definido el archivo zip de origen o no exite",
             ZipMessage::Icon::Warning});
        return 0;
    }
    std::string target = trim(DirectorioDestino);
    if (target.empty())
        target = std::string(kStartFolder);
    archive::ExtractOptions options;
    options.include = trim(ArchivosExtraer).empty() ? "*.*" : ArchivosExtraer;
    options.restoreStructure = RestaurarEstructura != 0;
    options.overwrite = archive::overwriteMode(Sobrescribir);
    options.askOverwrite = askOverwrite;
    try {
        // If this throws, `last_` keeps the empty result set above.
        last_ = archive::extract(file, target, mapper_, options);
    } catch (const archive::ArchiveError& e) {
        problem_ = e.what();
        return 0;
    } catch (const os::PathError& e) {
        problem_ = e.what();
        return 0;
    }
    return last_.count();
}

int zip::comprimir() {
    if (trim(ArchivoZip).empty()) {
        say({"Zip destino", "No ha definido el archivo zip de destino", ZipMessage::Icon::Stop});
        return 0;
    }
    const std::vector<std::string> include = split(ArchivosIncluir);
    if (include.empty()) {
        say({"Archivos a incluir", "No ha incluido archivos para comprimir",
             ZipMessage::Icon::Stop});
        return 0;
    }
    archive::CompressOptions options;
    // Mapping the paths can throw as well, so it shares the handler with the packing.
    try {
        for (const std::string& p : include)
            options.include.push_back(local(p));
        for (const std::string& p : split(ArchivosExcluir)) {
            // A mask such as "*.BAK" is kept as typed; a plain name goes through `local` like the
            // included ones.
            const bool mask = p.find_first_of("*?") != std::string::npos;
            options.exclude.push_back(mask ? p : local(p).string());
        }
        options.recurse = Subdirectorios;
        options.level = Compresion;
        options.saveStructure = GuardarEstructura != 0;
        options.password = password;
        options.comment = Comentario;
        return archive::compress(local(trim(ArchivoZip)), options);
    } catch (const std::exception& e) {
        problem_ = e.what();
        say({"Error", "No se pudo crear el archivo zip", ZipMessage::Icon::Error});
        return 0;
    }
}

void zip::agregar(std::string file, std::string option) {
    file = os::upperAscii(trim(std::move(file)));
    option = os::upperAscii(trim(std::move(option)));
    if (file.empty())
        return;
    // Whichever list it is meant for, a name already to be included is not
    // added again.
    if (os::upperAscii(ArchivosIncluir).find(file) != std::string::npos) {
        say({"Archivo", "El archivo " + file + " Ya se ha agregado con anterioridad",
             ZipMessage::Icon::None, 3200});
        return;
    }
    if (option == "+") {
        // The bar is added only between entries: "A.DBF" plus "B.DBF" gives "A.DBF|B.DBF".
        ArchivosIncluir += (ArchivosIncluir.empty() ? "" : "|") + file;
    } else if (option == "-") {
        ArchivosExcluir += (ArchivosExcluir.empty() ? "" : "|") + file;
    } else {
        say({"Parametro", "Opción no válida: \"" + option + "\" (use + o -)",
             ZipMessage::Icon::Error, 6400});
    }
}

}  // namespace korvex::shell
