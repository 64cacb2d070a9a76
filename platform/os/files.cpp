/*
 * Copies, moves, writes, removes, trashes and lists files through POSIX calls and std::filesystem.
 * A copy is flushed and closed, with both results checked, before it is renamed into place or its
 * original is unlinked. Moves try a rename first and copy only when source and target lie on
 * different file systems. The trash has its own variants that look for a free name and go through
 * numbered names until one is found.
 */
#include "platform/os/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/os/case_fold.h"
#include "platform/os/paths.h"

namespace korvex::os {
namespace {

namespace fs = std::filesystem;

// Returns false in every case, so that callers can report and leave in one statement.
bool fail(std::string* error, const std::string& message) {
    if (error)
        *error = message;
    return false;
}

bool failErrno(std::string* error, const std::string& what, int err) {
    return fail(error, what + ": " + std::strerror(err));
}

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// Owns one descriptor and closes it on destruction; copying is barred because two owners would
// close the same number twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void adopt(int fd) {
        reset();
        fd_ = fd;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes and reports the error of the close (NFS reports write errors there).
    int close() {
        // Gives up the number before closing, so that the destructor cannot close it again even
        // when close reports an error.
        int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

  private:
    int fd_;
};

// Copies all of `in` to `out` and flushes it to disk; 0 or an errno value.
int copyContents(int in, int out) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        // A write may take fewer bytes than asked, so the rest of the buffer is offered again from
        // done.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
    // Some write errors surface only when cached data reaches the disk, so success waits for the
    // flush.
    if (::fsync(out) != 0)
        return errno;
    return 0;
}

// Opens `from` as a regular file for reading.
bool openSource(const fs::path& from, Fd& fd, struct stat& st, std::string* error) {
    fd.adopt(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return failErrno(error, "cannot open " + quoted(from), errno);
    // Examined through the descriptor, not the path, so the check and the mode in st belong to the
    // very file that is read.
    if (::fstat(fd.get(), &st) != 0)
        return failErrno(error, "cannot examine " + quoted(from), errno);
    if (!S_ISREG(st.st_mode))
        return fail(error, quoted(from) + " is not a file");
    return true;
}

// Copies `from` into a new file `to` that must not exist yet: 0, or the
// errno value of the failure (EEXIST when the name is taken), or -1.
int copyToNew(const fs::path& from, const fs::path& to, std::string* error) {
    Fd in;
    struct stat st {};
    if (!openSource(from, in, st, error))
        return -1;  // already described in `error`
    // O_EXCL makes the test for a free name and the creation one step; a taken name gives EEXIST,
    // on which moveToTrash tries the next number.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (out.get() < 0) {
        // Saved first, since building the message may change errno.
        int err = errno;
        failErrno(error, "cannot create " + quoted(to), err);
        return err;
    }
    int err = copyContents(in.get(), out.get());
    if (err == 0 && out.close() != 0)
        err = errno;
    if (err != 0) {
        // This call created the name, so removing the partial copy loses nothing older.
        out.reset();
        ::unlink(to.c_str());
        failErrno(error, "cannot copy " + quoted(from) + " to " + quoted(to), err);
    }
    return err;
}

bool existsNoFollow(const fs::path& p) {
    struct stat st {};
    // lstat also finds a link whose target is gone, so such a name counts as taken.
    return ::lstat(p.c_str(), &st) == 0;
}

fs::path numberedName(const fs::path& name, int n) {
    if (n == 0)
        return name;
    // Only the last extension is kept apart: for n = 2, "a.tar.gz" becomes "a.tar (2).gz".
    std::string stem = name.stem().string();
    std::string ext = name.extension().string();
    return stem + " (" + std::to_string(n) + ")" + ext;
}

// Moves `from` to `to` only if `to` does not exist: false with errno set
// otherwise (EEXIST when the name is taken).
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two mean that the flag or the call is not supported. Any other errno goes back to
    // moveToTrash, which decides by it.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse a replacement itself: look first.
    if (existsNoFollow(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool copyFile(const fs::path& from, const fs::path& to, std::string* error) {
    Fd in;
    struct stat st {};
    if (!openSource(from, in, st, error))
        return false;
    struct stat target {};
    // Refused before any work, since renaming a file over a folder would fail only after the whole
    // copy.
    if (::stat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        return fail(error, "cannot copy to " + quoted(to) + ": it is a folder");
    // Copy beside the target and rename over it, so that an interrupted copy
    // never leaves a half-written file under the target's name.
    fs::path folder = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    // For "data/x.dbf" the template is "data/.x.dbf.XXXXXX". Being in the target's folder keeps
    // the final rename within one file system; mkostemp writes the real name into tmp for the
    // rename and unlink below.
    std::string tmp = (folder / ("." + to.filename().string() + ".XXXXXX")).string();
    Fd out(::mkostemp(tmp.data(), O_CLOEXEC));
    if (out.get() < 0)
        return failErrno(error, "cannot create a file in " + quoted(folder), errno);
    int err = 0;
    // mkostemp opens the file to its owner only; fchmod gives it the source's permission bits
    // regardless of the umask. From here each step runs only while err is 0.
    if (::fchmod(out.get(), st.st_mode & 0777) != 0)
        err = errno;
    if (err == 0)
        err = copyContents(in.get(), out.get());
    if (err == 0 && out.close() != 0)
        err = errno;
    if (err == 0 && ::rename(tmp.c_str(), to.c_str()) != 0)
        err = errno;
    if (err != 0) {
        out.reset();
        ::unlink(tmp.c_str());
        return failErrno(error, "cannot copy " + quoted(from) + " to " + quoted(to), err);
    }
    return true;
}

bool moveFile(const fs::path& from, const fs::path& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return failErrno(error, "cannot move " + quoted(from) + " to " + quoted(to), errno);
    if (!copyFile(from, to, error))
        return false;
    // The original goes last: an earlier failure leaves it in place, and a failure here leaves
    // both files and returns false.
    if (::unlink(from.c_str()) != 0)
        return failErrno(
            error,
            "copied " + quoted(from) + " to " + quoted(to) + " but cannot remove the original",
            errno);
    return true;
}

bool writeFileSynced(const fs::path& path, std::string_view bytes, std::string* error) {
    // The old content is gone once this opens, so a caller that must keep it on failure writes to
    // another name and renames. 0644 applies only to a newly created file.
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return failErrno(error, "cannot create " + quoted(path), errno);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t w = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return failErrno(error, "cannot write " + quoted(path), errno);
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fsync(out.get()) != 0)
        return failErrno(error, "cannot flush " + quoted(path) + " to disk", errno);
    if (out.close() != 0)
        return failErrno(error, "cannot write " + quoted(path), errno);
    return true;
}

bool syncFolder(const fs::path& folder, std::string* error) {
    // An empty path stands for the current folder; parent_path() of a bare file name gives one.
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return failErrno(error, "cannot open the folder " + quoted(folder), errno);
    if (::fsync(dir.get()) != 0)
        return failErrno(error, "cannot flush the folder " + quoted(folder) + " to disk", errno);
    return true;
}

bool removeFile(const fs::path& path, std::string* error) {
    struct stat st {};
    // lstat looks at the name itself, so a link to a folder is removed as a link. A missing file
    // is an error.
    if (::lstat(path.c_str(), &st) != 0)
        return failErrno(error, "cannot remove " + quoted(path), errno);
    if (S_ISDIR(st.st_mode))
        return fail(error, "cannot remove " + quoted(path) + ": it is a folder");
    if (::unlink(path.c_str()) != 0)
        return failErrno(error, "cannot remove " + quoted(path), errno);
    return true;
}

fs::path trashFolder() {
    return paths().root() / "trash";
}

bool moveToTrash(const fs::path& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return failErrno(error, "cannot move " + quoted(path) + " to the trash", errno);
    fs::path trash = trashFolder();
    std::error_code ec;
    fs::create_directories(trash, ec);
    if (ec)
        return fail(error, "cannot create the trash folder " + quoted(trash) + ": " + ec.message());
    // Empty for a path that ends in a slash, which is refused.
    fs::path name = path.filename();
    if (name.empty())
        return fail(error, "cannot move " + quoted(path) + " to the trash: no file name");
    constexpr int kMaxNumber = 100000;
    for (int n = 0; n < kMaxNumber; ++n) {
        fs::path target = trash / numberedName(name, n);
        if (renameNoReplace(path, target))
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EXDEV)
            return failErrno(error, "cannot move " + quoted(path) + " to the trash", errno);
        // A rename moves folders and links as well, but the copy below handles the contents of
        // regular files only.
        if (!S_ISREG(st.st_mode))
            return fail(error, "cannot move " + quoted(path) +
                                   " to the trash: only files can go to another file system");
        int err = copyToNew(path, target, error);
        if (err == EEXIST)
            continue;
        if (err != 0)
            return false;
        if (::unlink(path.c_str()) != 0)
            return failErrno(error, "copied " + quoted(path) + " to the trash but cannot remove it",
                             errno);
        return true;
    }
    return fail(error, "cannot move " + quoted(path) + " to the trash: too many of that name");
}

std::vector<fs::path> listFolder(const fs::path& folder, std::string_view mask) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened gives an empty list, the same as one without matches.
    if (ec)
        return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code sec;
        // Follows links, so a link to a regular file is listed; an entry that cannot be examined
        // is skipped alone.
        if (!it->is_regular_file(sec))
            continue;
        if (maskMatches(mask, it->path().filename().string()))
            out.push_back(it->path());
    }
    auto key = [](const fs::path& p) {
        std::string s = p.filename().string();
        std::transform(s.begin(), s.end(), s.begin(), lowerAscii);
        return s;
    };
    std::sort(out.begin(), out.end(), [&](const fs::path& a, const fs::path& b) {
        std::string ka = key(a), kb = key(b);
        // Names equal but for case are ordered by their exact spelling, so the result does not
        // depend on the folder's own order.
        return ka != kb ? ka < kb : a.filename() < b.filename();
    });
    return out;
}

// With ".*" at the end and no dot in the name, the mask is first tried without those two
// characters: "FISCA.*" on "fisca" becomes "FISCA", which matches.
bool maskMatches(std::string_view mask, std::string_view name) {
    // As on DOS, "NAME.*" also matches a name without any extension ("*.*"
    // is everything).
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos &&
        maskMatches(mask.substr(0, mask.size() - 2), name))
        return true;
    // Wildcard match that backtracks only to the last '*': linear in practice,
    // never exponential on hostile masks.
    std::size_t m = 0, n = 0;
    std::size_t starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() &&
                   (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            // Lets the last star swallow one more byte and retries after it. For "*.dbf" on
            // "a.b.dbf" the first dot fits but b fails against d, so the star grows until it
            // covers "a.b".
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up: remaining stars match an empty run, and anything else left in the mask
    // means no match.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

}  // namespace korvex::os
