#pragma once
// Zip archives: unpacking an update package into a folder of the system, and
// packing files into a new archive. Built on libzip; no Qt.
//
// An archive comes from outside and is read defensively. Rules of unpacking:
//   1. An entry lands only inside the target folder: an absolute name, a
//      drive letter, a ".." that climbs out, a link, an encrypted entry (no
//      password is ever bound) or a damaged one is refused, counted and named
//      in the result with its reason; the others go on.
//   2. Names reach the disk through the path mapper: "\" and "/" separate,
//      and each component matches an existing entry without regard to case,
//      so "manual.dat" replaces "MANUAL.DAT".
//   3. An entry is written to a scratch file beside its target and renamed
//      over it only once it is whole and its CRC-32 and size match the
//      archive's: the old file stays as it was until then.
//   4. A table (".dbf") or memo file another program holds open is refused:
//      exclusive use is tried first, since a rename would leave the other
//      program writing to a file nobody reads.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"

namespace korvex::archive {

// The archive itself cannot be read (missing, not a zip, its directory
// damaged), or cannot be written.
class ArchiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The overwrite modes of the update packages' unpacking.
enum class Overwrite {
    Ask = 10,     // the caller's question decides per file
    Always = 11,  // an existing file is replaced
    Never = 12,   // an existing file is kept
};
// A stored mode brought into 10..12 (below gives Ask, above Never).
Overwrite overwriteMode(int stored);

enum class Refusal {
    AbsoluteName,   // "/x", "\x"
    DriveLetter,    // "c:x"
    OutsideFolder,  // ".." climbing out of the target folder
    Link,           // a symbolic link entry
    Encrypted,      // needs a password
    Damaged,        // unreadable data, or CRC or size not the archive's
    HeldOpen,       // a table or memo another program has open
    WriteFailed,    // the disk refused the scratch file or the rename
};
// The operator's words for a refusal (UTF-8).
std::string_view refusalText(Refusal reason);

struct Refused {
    std::string entry;  // the name as stored in the archive
    Refusal reason;
    std::string detail;  // technical detail for the log (may be empty)
};

struct ExtractOptions {
    // Names or DOS masks of the entries to unpack, separated by blanks or
    // "|", matched against each entry's file name; empty is "*.*".
    std::string include;
    // True: the archive's folders are made under the target; false: every
    // entry lands in the target folder itself.
    bool restoreStructure = true;
    Overwrite overwrite = Overwrite::Always;
    // For Overwrite::Ask: the Windows-style path of an existing file; true
    // replaces it.
    std::function<bool(const std::string& windowsPath)> askOverwrite;
};

struct ExtractResult {
    // Windows-style paths of the files written (target folder + entry).
    std::vector<std::string> extracted;
    std::vector<Refused> refused;
    int kept = 0;  // existing files left as they were (Never, or a No)
    int count() const { return static_cast<int>(extracted.size()); }
    // Whether an entry whose file name is `name` (no folder; without regard
    // to case) was written.
    bool wrote(std::string_view name) const;
};

// Unpacks `zipFile` (a local path) into the Windows-style folder
// `targetFolder`, made when missing. ArchiveError when the archive cannot be
// opened; a folder that cannot be mapped is os::PathError.
ExtractResult extract(const std::filesystem::path& zipFile, std::string_view targetFolder,
                      const os::PathMapper& mapper, const ExtractOptions& options = {});

// Where a stored name lands: the entry's Windows-style path under
// `targetFolder`, or the refusal. Pure; what extract() checks first.
struct Landing {
    bool accepted = false;
    Refusal reason = Refusal::OutsideFolder;
    std::string windowsPath;  // accepted: targetFolder + "\" + the clean name
    bool isFolder = false;    // the entry names a folder ("a/")
};
Landing landing(std::string_view storedName, std::string_view targetFolder, bool restoreStructure);

struct CompressOptions {
    // Local files or folders to pack (folders recurse when `recurse`), less
    // the excluded ones (compared by path, or by file name with a DOS mask).
    std::vector<std::filesystem::path> include;
    std::vector<std::string> exclude;
    bool recurse = true;
    // 0 stores, 1 fastest, 2 normal, 3 best; other values are 2.
    int level = 2;
    // True: entries keep their folder below `base` (or the included
    // folder's parent); false: their file name only.
    bool saveStructure = true;
    std::filesystem::path base;
    std::string password;  // non-empty: every entry AES-256 encrypted
    std::string comment;
};
// Writes a new archive at `zipFile` (replacing one there once it is whole);
// returns the number of files packed. ArchiveError when it cannot be made.
int compress(const std::filesystem::path& zipFile, const CompressOptions& options);

// CRC-32 (the zip polynomial) of `data`, continuing from `crc`.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace korvex::archive
