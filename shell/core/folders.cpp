/*
 * Translates between the Windows-style paths the tables use and files on this machine, in both
 * directions. findTable tries the folders in order and reports a miss as nullopt; requireTable
 * runs the same search and turns a miss into an error text built from the folder list. Paths go
 * through the caller's PathMapper, and nothing is remembered between calls.
 */
#include "shell/core/folders.h"

#include <cctype>
#include <system_error>

#include "platform/table/errors.h"

namespace korvex::shell {

namespace fs = std::filesystem;

const std::vector<std::string>& startupSearchPath() {
    static const std::vector<std::string> path{
        "\\korvex",        "\\korvex\\data", "\\korvex\\forms",    "\\korvex\\reports",
        "\\korvex\\menus", "\\korvex\\help", "\\korvex\\graphics", "\\korvex\\include",
        "\\korvex\\libs",  "\\korvex\\prgs",
    };
    return path;
}

std::optional<fs::path> findTable(std::string_view name, const std::vector<std::string>& folders,
                                  const os::PathMapper& mapper) {
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        std::string full = folder;
        if (full.back() != '\\' && full.back() != '/')
            full += '\\';
        full += name;
        try {
            fs::path local = mapper.mapFile(full, ".dbf");
            // With an error_code, a folder that cannot be read counts as a miss and the search
            // goes on, instead of a filesystem_error ending it.
            std::error_code ec;
            if (fs::is_regular_file(local, ec))
                return local;
        } catch (const os::PathError&) {
            // a folder that names no place on this machine holds nothing
        }
    }
    return std::nullopt;
}

fs::path requireTable(std::string_view name, const std::vector<std::string>& folders,
                      const os::PathMapper& mapper) {
    if (std::optional<fs::path> found = findTable(name, folders, mapper))
        return *found;
    std::string file(name);
    if (file.find('.') == std::string::npos)
        file += ".DBF";
    // `last` runs one folder ahead of `before`: for A, B, C the loop ends with before = "A, B" and
    // last = "C". Empty entries are passed over, as in findTable.
    std::string last, before;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        if (!last.empty())
            before += (before.empty() ? "" : ", ") + last;
        last = folder;
    }
    if (last.empty())
        throw table::TableError(table::ErrorCode::NotFound,
                                file + ": not found, no folder to look in");
    if (last.back() != '\\' && last.back() != '/')
        last += '\\';
    throw table::TableError(
        table::ErrorCode::NotFound,
        last + file + ": not found" + (before.empty() ? "" : " (nor in " + before + ")"));
}

std::optional<std::string> windowsPathOf(const fs::path& local, const os::PathMapper& mapper) {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(mapper.root(), ec);
    if (ec)
        root = mapper.root();
    fs::path abs = fs::weakly_canonical(local, ec);
    if (ec)
        abs = local.lexically_normal();
    fs::path rel = abs.lexically_relative(root);
    // A path outside the root comes back empty or starting with "..".
    if (rel.empty() || *rel.begin() == "..")
        return std::nullopt;
    auto it = rel.begin();
    std::string drive = it->string();
    // The root itself gives ".", which is no letter, so it has no Windows-style path either.
    if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0])))
        return std::nullopt;
    std::string out = drive + ":";
    ++it;
    if (it == rel.end() || it->empty())
        return out + "\\";
    for (; it != rel.end(); ++it) {
        if (it->empty() || *it == ".")
            continue;
        out += "\\" + it->string();
    }
    return out;
}

}  // namespace korvex::shell
