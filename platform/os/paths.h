#pragma once
// Windows-style paths of the system ("c:\korvex\data", "\oldsys\prg\dbf")
// mapped onto local folders: each drive letter is a folder under one root.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvex::os {

// `line()` is the source line that raised it, for the error log (taken as
// TableError takes it, see platform/table/errors.h).
class PathError : public std::runtime_error {
  public:
    explicit PathError(const std::string& message, long line = __builtin_LINE())
        : std::runtime_error(message), line_(line) {}
    long line() const { return line_; }

  private:
    long line_;
};

// The root under which each drive letter is a folder: $KORVEX_ROOT, or
// $XDG_DATA_HOME/korvex (~/.local/share/korvex) when it is not set.
std::filesystem::path defaultRoot();

class PathMapper {
  public:
    explicit PathMapper(std::filesystem::path root, char currentDrive = 'c');

    // Maps a Windows-style path to a local one. A drive letter or a leading
    // "\" names a drive folder (the latter the current drive); a relative
    // path starts at the current drive's root. Each component matches an
    // existing entry without regard to case; components that do not exist
    // keep the case given. Throws PathError for a path that climbs out of
    // its drive root, or that is empty or malformed.
    std::filesystem::path map(std::string_view windowsPath) const;

    // As map(), and when the last component has no extension and no entry
    // of that name exists, looks for it with `defaultExt` (".dbf") and
    // returns that name (existing or not).
    std::filesystem::path mapFile(std::string_view windowsPath, std::string_view defaultExt) const;

    const std::filesystem::path& root() const { return root_; }
    char currentDrive() const { return drive_; }

  private:
    std::filesystem::path root_;
    char drive_;
};

// The program-wide mapper, rooted at defaultRoot() on first use.
const PathMapper& paths();
// Replaces the program-wide mapper (tests, and start-up when a root is chosen).
void setPaths(const PathMapper& mapper);

// Maps a serial port name to a device: "COMn" (any case) to $KORVEX_COMn, by
// default /dev/ttyS(n-1). Any other name is refused (nullopt): port names
// come from shared tables and must not name arbitrary files.
std::optional<std::string> serialDevice(std::string_view portName);

}  // namespace korvex::os
