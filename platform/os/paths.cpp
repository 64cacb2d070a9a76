#include "platform/os/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/os/case_fold.h"

namespace korvex::os {
namespace {

namespace fs = std::filesystem;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The entry of `folder` whose name equals `name` without regard to case.
// An exact match wins (on a case-sensitive file system several may differ
// only in case); otherwise the first in name order, so the choice is stable.
std::optional<std::string> findEntry(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string entry = it->path().filename().string();
        if (entry == name)
            return entry;
        if (equalNoCaseAscii(entry, name) && (!best || entry < *best))
            best = std::move(entry);
    }
    return best;
}

struct Parsed {
    char drive;
    std::vector<std::string> components;
    bool trailingSeparator = false;
};

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

Parsed parse(std::string_view p, char currentDrive) {
    if (p.empty())
        throw PathError("empty path");
    if (p.find('\0') != std::string_view::npos)
        throw PathError("path holds a NUL character");
    Parsed out{currentDrive, {}};
    std::string_view rest = p;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!isAsciiLetter(rest[0]))
            throw PathError("bad drive in path \"" + std::string(p) + "\"");
        out.drive = lowerAscii(rest[0]);
        rest.remove_prefix(2);
    } else if (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1])) {
        // "\\server\share" names another machine; nothing maps onto it.
        throw PathError("network path \"" + std::string(p) + "\" is not supported");
    }
    // With or without a leading separator, the path starts at the drive root:
    // there is no current folder per drive to be relative to.
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string_view comp = rest.substr(pos, end - pos);
        if (comp.empty() || comp == ".") {
            // doubled separators and "." change nothing
        } else if (comp == "..") {
            if (out.components.empty())
                throw PathError("path \"" + std::string(p) + "\" climbs out of its drive root");
            out.components.pop_back();
        } else if (comp.find(':') != std::string_view::npos) {
            throw PathError("bad component in path \"" + std::string(p) + "\"");
        } else {
            out.components.emplace_back(comp);
        }
        pos = end + 1;
    }
    out.trailingSeparator = !rest.empty() && isSeparator(rest.back());
    return out;
}

// Resolves each component against what exists, keeping the given case for
// the first one that does not exist and everything below it.
fs::path resolve(const fs::path& root, const Parsed& parsed) {
    std::string driveName(1, parsed.drive);
    fs::path out = root / findEntry(root, driveName).value_or(driveName);
    bool exists = true;
    for (const std::string& comp : parsed.components) {
        std::optional<std::string> found;
        if (exists)
            found = findEntry(out, comp);
        exists = found.has_value();
        out /= found.value_or(comp);
    }
    return out;
}

std::mutex& mapperMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<PathMapper>& mapperSlot() {
    static std::unique_ptr<PathMapper> slot;
    return slot;
}

}  // namespace

fs::path defaultRoot() {
    std::string root = envValue("KORVEX_ROOT");
    if (!root.empty())
        return fs::path(root);
    // The XDG base directory rules say a relative XDG_DATA_HOME is to be ignored.
    std::string data = envValue("XDG_DATA_HOME");
    if (!data.empty() && data.front() == '/')
        return fs::path(data) / "korvex";
    std::string home = envValue("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    if (home.empty())
        throw PathError("no KORVEX_ROOT and no home folder to put the data under");
    return fs::path(home) / ".local" / "share" / "korvex";
}

PathMapper::PathMapper(fs::path root, char currentDrive)
    : root_(std::move(root)), drive_(lowerAscii(currentDrive)) {
    if (!isAsciiLetter(drive_))
        throw PathError(std::string("bad current drive '") + currentDrive + "'");
}

fs::path PathMapper::map(std::string_view windowsPath) const {
    return resolve(root_, parse(windowsPath, drive_));
}

fs::path PathMapper::mapFile(std::string_view windowsPath, std::string_view defaultExt) const {
    Parsed parsed = parse(windowsPath, drive_);
    fs::path mapped = resolve(root_, parsed);
    // A drive root or a path that ends in a separator names a folder.
    if (parsed.components.empty() || parsed.trailingSeparator || defaultExt.empty())
        return mapped;
    const std::string& last = parsed.components.back();
    if (last.find('.') != std::string::npos)
        return mapped;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(mapped, ec)))
        return mapped;
    std::string withExt = mapped.filename().string() + std::string(defaultExt);
    fs::path folder = mapped.parent_path();
    return folder / findEntry(folder, withExt).value_or(withExt);
}

const PathMapper& paths() {
    std::lock_guard lock(mapperMutex());
    auto& slot = mapperSlot();
    if (!slot)
        slot = std::make_unique<PathMapper>(defaultRoot());
    return *slot;
}

void setPaths(const PathMapper& mapper) {
    std::lock_guard lock(mapperMutex());
    auto& slot = mapperSlot();
    if (slot)
        *slot = mapper;
    else
        slot = std::make_unique<PathMapper>(mapper);
}

std::optional<std::string> serialDevice(std::string_view portName) {
    if (portName.size() < 4 || !equalNoCaseAscii(portName.substr(0, 3), "com"))
        return std::nullopt;
    std::string_view digits = portName.substr(3);
    // Plain decimal, no sign, no leading zero: one spelling per port, so a
    // setting is found under one name only.
    if (digits.size() > 3 || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (n < 1 || n > 256)
        return std::nullopt;
    std::string configured = envValue(("KORVEX_COM" + std::to_string(n)).c_str());
    if (!configured.empty())
        return configured;
    return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace korvex::os
