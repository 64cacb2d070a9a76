/*
 * Unpacks and packs zip archives through libzip. Extraction takes each entry through the same
 * steps: its stored name is turned into a Windows path inside the target folder, mapped to a real
 * path, checked, written to a scratch file beside its destination and renamed over it once size
 * and CRC agree. A rejected entry is recorded with its reason and the next one goes on, while a
 * failure of the archive itself throws. Compression first gathers the complete list of files, then
 * builds a scratch archive and moves it into place.
 */
#include "platform/archive/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/os/case_fold.h"
#include "platform/os/files.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"

namespace korvex::archive {

namespace fs = std::filesystem;

namespace {

// The operator reads these (through the error boundary): the cases a site
// meets in Spanish, libzip's own text for the rest.
std::string libzipError(int code) {
    // For codes from zip_open, which on failure leaves no archive to ask. Once an archive is open,
    // its own zip_strerror is used instead.
    switch (code) {
        case ZIP_ER_NOENT:
            return "no existe";
        case ZIP_ER_NOZIP:
            return "no es un archivo zip";
        case ZIP_ER_INCONS:
        case ZIP_ER_CRC:
            return "el archivo zip esta dañado";
        case ZIP_ER_OPEN:
            return "no se pudo abrir";
        case ZIP_ER_READ:
            return "error de lectura";
        case ZIP_ER_WRITE:
            return "error de escritura";
        case ZIP_ER_MEMORY:
            return "memoria insuficiente";
        case ZIP_ER_EXISTS:
            return "ya existe";
        case ZIP_ER_COMPNOTSUPP:
            return "metodo de compresion no soportado";
        default:
            break;
    }
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string before zip_error_fini, which frees the text the error object owns.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Discarding closes without writing, so an exception while packing abandons the pending changes. A
// successful zip_close has to release the handle first, or the archive would be freed twice.
struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// A descriptor that closes itself; the scratch file it names goes unless
// kept.
class ScratchFile {
  public:
    // The scratch file is hidden and lies in the target's own folder, so the final rename stays
    // within one file system. For STOCK.DBF and process 4711 the first name tried is
    // ".STOCK.DBF.kxpart4711_0".
    explicit ScratchFile(const fs::path& target) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ =
                target.parent_path() / ("." + target.filename().string() + ".kxpart" +
                                        std::to_string(::getpid()) + "_" + std::to_string(attempt));
            // O_EXCL refuses a name that already exists, so a file left by someone else is not
            // written over; the loop then tries the next number. An error other than EEXIST would
            // repeat with each name and ends the loop.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            error_ = std::strerror(errno);
    }
    ~ScratchFile() {
        if (fd_ >= 0)
            ::close(fd_);
        // Runs on every way out without a successful commit, so a rejected entry leaves no partial
        // file. The error code form keeps the destructor from throwing.
        if (!kept_ && !path_.empty()) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    // The system may accept fewer bytes than asked, so it loops over the remainder. An interrupted
    // call is repeated, and a result of zero counts as a failure so that the loop cannot spin.
    bool write(const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = std::strerror(errno);
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    // Flushes, closes and renames over `target`.
    bool commit(const fs::path& target) {
        // The data is forced to disk before the rename, so that after a crash the final name does
        // not point to contents that were never stored. The close is checked too, since some file
        // systems report write errors only there.
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            error_ = std::strerror(errno);
            return false;
        }
        // Marks the descriptor as closed, so the destructor does not close a number that may by
        // then belong to another file.
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        // Set only after the rename: until then the destructor must still remove the scratch file.
        kept_ = true;
        return true;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    bool kept_ = false;
    std::string error_;
};

// Blanks, tabs and bars all separate and runs of them count as one: "*.dbf|*.fpt  *.cdx" gives
// three masks, and an empty text gives none.
std::vector<std::string> splitMasks(std::string_view include) {
    std::vector<std::string> masks;
    std::string current;
    for (char c : include) {
        if (c == ' ' || c == '|' || c == '\t') {
            if (!current.empty())
                masks.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        masks.push_back(current);
    return masks;
}

// No masks means every file. "*.*" is accepted before the general matching so that it also takes
// names without a dot, such as "README".
bool included(const std::vector<std::string>& masks, std::string_view fileName) {
    if (masks.empty())
        return true;
    return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
        return mask == "*.*" || mask == "*" || os::maskMatches(mask, fileName);
    });
}

// The kinds of file for which extract() takes hold of a table before replacing them.
bool isMemoOrTable(const fs::path& p) {
    const std::string ext = p.extension().string();
    return os::equalNoCaseAscii(ext, ".dbf") || os::equalNoCaseAscii(ext, ".fpt") ||
           os::equalNoCaseAscii(ext, ".dbt");
}

// The table a file belongs to: itself for a ".dbf", the ".dbf" beside a
// memo file (whatever its case).
std::optional<fs::path> owningTable(const fs::path& file) {
    // A memo file cannot be opened as a table by itself, so its table is found by comparing stems
    // without regard to case: "ventas.fpt" belongs to "VENTAS.DBF". With no such table the result
    // is empty and no hold is taken.
    if (os::equalNoCaseAscii(file.extension().string(), ".dbf"))
        return file;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path(), ec)) {
        const fs::path& p = e.path();
        if (os::equalNoCaseAscii(p.stem().string(), file.stem().string()) &&
            os::equalNoCaseAscii(p.extension().string(), ".dbf"))
            return p;
    }
    return std::nullopt;
}

// Compares whole path components after removing "." and "..", so "/data/ab" is not taken to be
// inside "/data/a", as a comparison of plain text would have it.
bool within(const fs::path& folder, const fs::path& file) {
    const fs::path f = file.lexically_normal();
    const fs::path d = folder.lexically_normal();
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (di->empty())
            continue;  // a trailing separator
        if (fi == f.end() || *fi != *di)
            return false;
    }
    return true;
}

// Trailing separators of the folder are dropped first, so "C:\datos\" and "C:\datos" both give
// "C:\datos\X.DBF". An empty rest gives the folder alone.
std::string joinWindows(std::string_view folder, std::string_view rest) {
    std::string out(folder);
    while (!out.empty() && (out.back() == '\\' || out.back() == '/'))
        out.pop_back();
    if (!rest.empty())
        out += "\\" + std::string(rest);
    return out;
}

}  // namespace

// Maps the stored number by ranges: 10 and below ask, 11 overwrites, 12 and above never do. A
// number outside the usual values therefore falls on one of the two cautious sides.
Overwrite overwriteMode(int stored) {
    return stored <= 10 ? Overwrite::Ask : stored >= 12 ? Overwrite::Never : Overwrite::Always;
}

std::string_view refusalText(Refusal reason) {
    switch (reason) {
        case Refusal::AbsoluteName:
            return "nombre con ruta absoluta";
        case Refusal::DriveLetter:
            return "nombre con unidad de disco";
        case Refusal::OutsideFolder:
            return "sale de la carpeta de destino";
        case Refusal::Link:
            return "es un enlace";
        case Refusal::Encrypted:
            return "está cifrado";
        case Refusal::Damaged:
            return "está dañado";
        case Refusal::HeldOpen:
            return "está abierto en otro programa";
        case Refusal::WriteFailed:
            return "no se pudo grabar";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so the compiler
    // can warn when a new reason lacks its text.
    return "rechazado";
}

// Compares only the last component of each extracted path, ignoring ASCII case, so the folder a
// file went to makes no difference.
bool ExtractResult::wrote(std::string_view name) const {
    return std::any_of(extracted.begin(), extracted.end(), [&](const std::string& path) {
        std::size_t cut = path.find_last_of("\\/");
        return os::equalNoCaseAscii(cut == std::string::npos ? path : path.substr(cut + 1), name);
    });
}

// Works on text alone and touches no disk. The result is either accepted with a path below the
// target folder, or carries the reason for the refusal.
Landing landing(std::string_view stored, std::string_view targetFolder, bool restoreStructure) {
    Landing out;
    if (stored.empty()) {
        out.reason = Refusal::Damaged;
        return out;
    }
    if (stored.front() == '/' || stored.front() == '\\') {
        out.reason = Refusal::AbsoluteName;
        return out;
    }
    // A colon is a drive anywhere in a Windows name ("c:x", "a\c:x").
    if (stored.find(':') != std::string_view::npos) {
        out.reason = Refusal::DriveLetter;
        return out;
    }
    out.isFolder = stored.back() == '/' || stored.back() == '\\';
    std::vector<std::string> parts;
    std::string current;
    // Closes the component being collected. Empty ones and "." vanish, and ".." takes back the
    // previous one; it returns false when there is none left to take back. "a/../b" gives "b",
    // while "a/../../b" fails at the second "..".
    auto push = [&] {
        if (current.empty() || current == ".") {
        } else if (current == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else {
            parts.push_back(current);
        }
        current.clear();
        return true;
    };
    // Both separators count, whatever system made the archive, so "a\..\..\b" is judged like its
    // form with slashes.
    for (char c : stored) {
        if (c == '/' || c == '\\') {
            if (!push()) {
                out.reason = Refusal::OutsideFolder;
                return out;
            }
        } else {
            current += c;
        }
    }
    // The last component has no separator after it and is closed here; without this a final ".."
    // would go unjudged.
    if (!push()) {
        out.reason = Refusal::OutsideFolder;
        return out;
    }
    // A name such as "a/.." comes down to the target folder itself, so there is no file to write.
    if (parts.empty())
        out.isFolder = true;
    // Without the structure only the file name is kept: "sub/VENTA.DBF" lands directly in the
    // target folder, and a folder entry comes down to that folder.
    if (!restoreStructure && !parts.empty()) {
        if (out.isFolder)
            parts.clear();
        else
            parts.erase(parts.begin(), parts.end() - 1);
    }
    std::string rest;
    for (const std::string& p : parts)
        rest += (rest.empty() ? "" : "\\") + p;
    out.accepted = true;
    out.windowsPath = joinWindows(targetFolder, rest);
    return out;
}

// Throws when the archive or the target folder cannot be used. After that, problems of a single
// entry go into `refused`, files left in place are counted in `kept`, and written ones are listed
// in `extracted` by their Windows paths.
ExtractResult extract(const fs::path& zipFile, std::string_view targetFolder,
                      const os::PathMapper& mapper, const ExtractOptions& options) {
    int code = 0;
    std::error_code ec;
    if (!fs::is_regular_file(zipFile, ec))
        throw ArchiveError(zipFile.string() + ": no es un archivo");
    ArchiveHandle za(zip_open(zipFile.c_str(), ZIP_RDONLY, &code));
    if (!za)
        throw ArchiveError(zipFile.string() + ": " + libzipError(code));
    const fs::path target = mapper.map(targetFolder);
    fs::create_directories(target, ec);
    if (ec)
        throw ArchiveError(target.string() + ": " + ec.message());

    const std::vector<std::string> masks = splitMasks(options.include);
    ExtractResult result;
    const zip_int64_t entries = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            // The name could not be read, so the entry is reported by its position counted from
            // one: index 2 becomes "#3".
            result.refused.push_back(
                {"#" + std::to_string(i + 1), Refusal::Damaged, zip_strerror(za.get())});
            continue;
        }
        const std::string name = st.name;
        auto refuse = [&](Refusal reason, std::string detail = {}) {
            result.refused.push_back({name, reason, std::move(detail)});
        };
        const Landing where = landing(name, targetFolder, options.restoreStructure);
        if (!where.accepted) {
            refuse(where.reason);
            continue;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Unix archives keep the file mode in the upper 16 bits of the attributes: A1FF0000
        // shifted gives A1FF, whose type bits A000 mean a symbolic link. The test on the system
        // comes first because those bits mean nothing for others.
        if (zip_file_get_external_attributes(za.get(), index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
            refuse(Refusal::Link);
            continue;
        }
        // Folders are settled before the masks are looked at, so the masks choose files only. They
        // are created just when the structure is restored.
        if (where.isFolder) {
            if (options.restoreStructure)
                fs::create_directories(mapper.map(where.windowsPath), ec);
            continue;
        }
        const std::size_t cut = where.windowsPath.find_last_of('\\');
        // Masks see the file name without its folders. An entry they leave out is skipped
        // silently, neither refused nor counted.
        if (!included(masks, where.windowsPath.substr(cut + 1)))
            continue;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            refuse(Refusal::Encrypted);
            continue;
        }
        fs::path file;
        try {
            file = mapper.map(where.windowsPath);
        } catch (const os::PathError& e) {
            refuse(Refusal::OutsideFolder, e.what());
            continue;
        }
        // landing() has already judged the name; this checks the real path again after the
        // mapping, which may have changed it.
        if (!within(target, file)) {
            refuse(Refusal::OutsideFolder, file.string());
            continue;
        }
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            refuse(Refusal::WriteFailed, ec.message());
            continue;
        }
        // The status of the name itself, without following links, so a link whose target is
        // missing still counts as existing.
        const bool exists = fs::exists(fs::symlink_status(file, ec));
        if (exists && fs::is_directory(fs::symlink_status(file, ec))) {
            refuse(Refusal::WriteFailed, file.string() + ": a folder of that name is there");
            continue;
        }
        // Asking without a callback to ask counts as a no, so the existing file is kept.
        if (exists && (options.overwrite == Overwrite::Never ||
                       (options.overwrite == Overwrite::Ask &&
                        !(options.askOverwrite && options.askOverwrite(where.windowsPath))))) {
            ++result.kept;
            continue;
        }
        // Exclusive use of the table, held until the rename: nobody opens it
        // in between, and a program that has it open keeps its file.
        std::optional<table::Table> held;
        // `held` is declared outside this block so that the hold lasts until the end of the
        // iteration, past the rename. A new file needs none, since nobody can have it open.
        if (exists && isMemoOrTable(file)) {
            if (std::optional<fs::path> owner = owningTable(file)) {
                try {
                    held.emplace(table::Table::open(*owner, table::OpenMode::Exclusive));
                } catch (const table::TableError& e) {
                    if (e.code() == table::ErrorCode::HeldExclusively) {
                        refuse(Refusal::HeldOpen, e.what());
                        continue;
                    }
                    // Not a sound table: nobody can be using it as one.
                }
            }
        }
        EntryHandle entry(zip_fopen_index(za.get(), index, 0));
        if (!entry) {
            refuse(Refusal::Damaged, zip_strerror(za.get()));
            continue;
        }
        ScratchFile scratch(file);
        if (!scratch.ok()) {
            refuse(Refusal::WriteFailed, scratch.error());
            continue;
        }
        std::array<char, 64 * 1024> buffer;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        bool damaged = false, writeFailed = false;
        // The size and CRC are computed over the bytes actually read, in blocks of up to 64 KB, so
        // a large entry is never whole in memory.
        for (;;) {
            zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (n < 0) {
                damaged = true;
                break;
            }
            if (n == 0)
                break;
            crc = crc32(crc, buffer.data(), static_cast<std::size_t>(n));
            size += static_cast<std::uint64_t>(n);
            if (!scratch.write(buffer.data(), static_cast<std::size_t>(n))) {
                writeFailed = true;
                break;
            }
        }
        // The figures stored in the archive are compared before the rename, so a damaged entry
        // leaves the existing file as it was. Each is checked only if the archive supplies it.
        if (damaged || ((st.valid & ZIP_STAT_SIZE) && size != st.size) ||
            ((st.valid & ZIP_STAT_CRC) && crc != st.crc)) {
            refuse(Refusal::Damaged, damaged ? zip_file_strerror(entry.get()) : "CRC or size");
            continue;
        }
        if (writeFailed || !scratch.commit(file)) {
            refuse(Refusal::WriteFailed, scratch.error());
            continue;
        }
        result.extracted.push_back(where.windowsPath);
    }
    return result;
}

namespace {

// An exclusion may be a full path or a mask: the first is compared after normalising both paths,
// the second is tried on the file name alone.
bool excluded(const std::vector<std::string>& exclude, const fs::path& file) {
    return std::any_of(exclude.begin(), exclude.end(), [&](const std::string& e) {
        return fs::path(e).lexically_normal() == file.lexically_normal() ||
               os::maskMatches(e, file.filename().string());
    });
}

}  // namespace

// Returns the number of files gathered. Any failure throws before the final move, so an archive
// already at `zipFile` stays until a complete one replaces it.
int compress(const fs::path& zipFile, const CompressOptions& options) {
    // Every file first, so that what is packed is decided before writing.
    std::vector<std::pair<fs::path, std::string>> files;  // path, entry name
    std::error_code ec;
    auto entryName = [&](const fs::path& file, const fs::path& base) {
        if (!options.saveStructure)
            return file.filename().generic_string();
        // Names are relative to the given base or, without one, to the parent of the included
        // item: "/data/ventas/sub/x.dbf" from the folder "/data/ventas" becomes
        // "ventas/sub/x.dbf". A file outside the base would begin with ".." and gets its bare
        // name.
        fs::path rel = file.lexically_relative(options.base.empty() ? base : options.base);
        if (rel.empty() || *rel.begin() == "..")
            rel = file.filename();
        return rel.generic_string();
    };
    for (const fs::path& p : options.include) {
        if (fs::is_directory(p, ec)) {
            auto add = [&](const fs::directory_entry& e) {
                if (e.is_regular_file() && !excluded(options.exclude, e.path()))
                    files.emplace_back(e.path(), entryName(e.path(), p.parent_path()));
            };
            if (options.recurse) {
                for (const auto& e : fs::recursive_directory_iterator(p, ec))
                    add(e);
            } else {
                for (const auto& e : fs::directory_iterator(p, ec))
                    add(e);
            }
        } else if (fs::is_regular_file(p, ec)) {
            // Exclusions also apply to a file included by name, which is then left out without an
            // error; one that does not exist throws.
            if (!excluded(options.exclude, p))
                files.emplace_back(p, entryName(p, p.parent_path()));
        } else {
            throw ArchiveError(p.string() + ": no existe");
        }
    }
    // libzip writes no file for an archive without entries.
    if (files.empty())
        throw ArchiveError(zipFile.string() + ": no hay archivos para comprimir");
    const fs::path scratch =
        zipFile.parent_path() / ("." + zipFile.filename().string() + ".kxpart");
    int code = 0;
    ArchiveHandle za(zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        throw ArchiveError(scratch.string() + ": " + libzipError(code));
    // A level outside 0 to 3 is taken as 2. The table below turns the four levels into storing
    // without compression and deflate levels 1, 6 and 9.
    const int level = options.level >= 0 && options.level <= 3 ? options.level : 2;
    static constexpr zip_uint32_t kDeflateLevel[] = {0, 1, 6, 9};
    for (const auto& [path, name] : files) {
        // Only describes the file; libzip reads its contents during zip_close, so the files must
        // stay in place until then.
        zip_source_t* source = zip_source_file(za.get(), path.c_str(), 0, -1);
        if (!source)
            throw ArchiveError(path.string() + ": " + zip_strerror(za.get()));
        // On success the archive takes over the source, so it is freed by hand only when the call
        // fails. With the overwrite flag a second file of the same entry name replaces the first.
        zip_int64_t index =
            zip_file_add(za.get(), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw ArchiveError(path.string() + ": " + zip_strerror(za.get()));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(za.get(), at, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     kDeflateLevel[level]) != 0)
            throw ArchiveError(path.string() + ": " + zip_strerror(za.get()));
        if (!options.password.empty() &&
            zip_file_set_encryption(za.get(), at, ZIP_EM_AES_256, options.password.c_str()) != 0)
            throw ArchiveError(path.string() + ": " + zip_strerror(za.get()));
    }
    // The zip format stores the comment's length in 16 bits, so it is capped at 65535 before the
    // cast, which would otherwise wrap: 65536 would become 0.
    if (!options.comment.empty() &&
        zip_set_archive_comment(
            za.get(), options.comment.data(),
            static_cast<zip_uint16_t>(std::min<std::size_t>(options.comment.size(), 65535))) != 0)
        throw ArchiveError(zip_strerror(za.get()));
    // The archive is written here. If it fails, libzip leaves the handle open and the closer
    // discards it.
    if (zip_close(za.get()) != 0)
        throw ArchiveError(scratch.string() + ": " + zip_strerror(za.get()));
    za.release();  // closed
    std::string error;
    if (!os::moveFile(scratch, zipFile, &error))
        throw ArchiveError(zipFile.string() + ": " + error);
    return static_cast<int>(files.size());
}

// The usual zip CRC-32. Start with 0 and pass each result to the next call: blocks given in turn
// yield the same value as all the bytes at once, which extract() relies on.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) {
    // Built once, on the first call, with the initialisation of a local static that is thread-safe
    // in C++. Entry n is the effect of byte n after its eight bit steps, so the loop below handles
    // a byte per lookup.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const unsigned char*>(data);
    // The register is kept inverted while working and inverted back at the end; doing both in each
    // call is what lets calls be chained.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace korvex::archive
