#include "platform/os/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace korvex::os {
namespace {

std::string errnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// $XDG_RUNTIME_DIR (the session manager made it private to this user), or a
// folder of our own under /tmp. /tmp is shared, so a folder of that name that
// someone else made, or a link planted there, is not used.
std::string runtimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/')
        return xdg;
    uid_t uid = getuid();
    std::string dir = "/tmp/korvex-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(errnoText("cannot create " + dir, errno));
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0)
        throw std::runtime_error(errnoText("cannot examine " + dir, errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw std::runtime_error(dir + " is not a folder of this user; refusing to use it");
    return dir;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(std::string_view name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        throw std::invalid_argument("bad instance lock name \"" + std::string(name) + "\"");
    std::string file = runtimeFolder() + "/" + std::string(name) + ".lock";
    // Close-on-exec: a program we start must not keep our lock after we end.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error(errnoText("cannot open " + file, errno));
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        close(fd);
        if (err == EWOULDBLOCK)
            return nullptr;
        throw std::runtime_error(errnoText("cannot lock " + file, err));
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    // Closing the only descriptor releases the lock. The file stays: removing
    // it would let a newcomer lock a fresh file while another still holds the old.
    if (fd_ >= 0)
        close(fd_);
}

}  // namespace korvex::os
