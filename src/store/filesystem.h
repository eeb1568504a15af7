#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

// The primitive file operations the storage services are built on, POSIX style: each returns
// -1 and sets errno on failure. Tests put a decorator in between to make any operation fail
// or to stop the process at any point.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, size_t size);
    // writev(2): the pieces one after the other; may write fewer bytes than they hold.
    virtual ssize_t writev(int fd, const struct iovec* pieces, int count);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int fstat(int fd, struct stat* info);
    virtual int fchmod(int fd, mode_t mode);
    virtual int stat(const char* path, struct stat* info);
    virtual int rename(const char* from, const char* to);
    virtual int link(const char* existing, const char* newName);
    // readlink(2): the text of a symbolic link, not terminated; EINVAL when `path` is none.
    virtual ssize_t readlink(const char* path, char* buffer, size_t size);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
    // flock(2): an advisory lock on an open file, released when the file is closed or the
    // process ends.
    virtual int flock(int fd, int operation);

    // The operating system itself.
    static FileSystem& system();
};
