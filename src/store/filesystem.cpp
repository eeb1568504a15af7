/*
 * Passes each file operation straight to the system call of the same name, with arguments, result
 * and errno untouched. Retries after EINTR and partial writes are therefore left to the caller, as
 * Storage does in its read and write loops.
 */
#include "filesystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

int FileSystem::open(const char* path, int flags, mode_t mode) {
    // The leading :: is needed here and below: without it the method would call itself without
    // end. The mode only counts when the flags create a file, so readers pass 0.
    return ::open(path, flags, mode);
}
ssize_t FileSystem::read(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}
ssize_t FileSystem::writev(int fd, const struct iovec* pieces, int count) {
    return ::writev(fd, pieces, count);
}
int FileSystem::fsync(int fd) {
    return ::fsync(fd);
}
int FileSystem::close(int fd) {
    return ::close(fd);
}
int FileSystem::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}
int FileSystem::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileSystem::stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int FileSystem::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileSystem::link(const char* existing, const char* newName) {
    return ::link(existing, newName);
}
ssize_t FileSystem::readlink(const char* path, char* buffer, size_t size) {
    return ::readlink(path, buffer, size);
}
int FileSystem::unlink(const char* path) {
    return ::unlink(path);
}
int FileSystem::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

int FileSystem::flock(int fd, int operation) {
    return ::flock(fd, operation);
}

FileSystem& FileSystem::system() {
    // Built on the first call and kept until the program ends, so a Storage may hold its address.
    static FileSystem instance;
    return instance;
}
