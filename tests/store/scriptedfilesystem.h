#pragma once

#include "filesystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>

// A file system that counts every operation and, at a chosen one, fails it with an errno or
// kills the process (before or after the operation, or in the middle of a write).
class ScriptedFileSystem : public FileSystem {
public:
    enum class Action { none, fail, killBefore, killAfter, killInsideWrite };

    int target = 0; // 1-based number of the operation to act on
    Action action = Action::none;
    int failure = EIO;       // errno for Action::fail
    double writeShare = 0.5; // part of the bytes written before Action::killInsideWrite
    int count = 0;

    int open(const char* p, int f, mode_t m) override {
        return run([&] { return FileSystem::open(p, f, m); });
    }
    ssize_t read(int fd, void* b, size_t n) override {
        return run([&] { return FileSystem::read(fd, b, n); });
    }
    ssize_t writev(int fd, const struct iovec* pieces, int n) override {
        if (count + 1 == target && action == Action::killInsideWrite) {
            ++count;
            // The first `writeShare` of the bytes, then the end of the process.
            size_t total = 0;
            for (int i = 0; i < n; ++i)
                total += pieces[i].iov_len;
            size_t left = size_t(double(total) * writeShare);
            for (int i = 0; i < n && left > 0; ++i) {
                const size_t part = std::min(left, pieces[i].iov_len);
                const iovec piece{pieces[i].iov_base, part};
                FileSystem::writev(fd, &piece, 1);
                left -= part;
            }
            ::raise(SIGKILL);
        }
        return run([&] { return FileSystem::writev(fd, pieces, n); });
    }
    int fsync(int fd) override {
        return run([&] { return FileSystem::fsync(fd); });
    }
    int close(int fd) override {
        return run([&] { return FileSystem::close(fd); });
    }
    int fstat(int fd, struct stat* s) override {
        return run([&] { return FileSystem::fstat(fd, s); });
    }
    int fchmod(int fd, mode_t m) override {
        return run([&] { return FileSystem::fchmod(fd, m); });
    }
    int stat(const char* p, struct stat* s) override {
        return run([&] { return FileSystem::stat(p, s); });
    }
    int flock(int fd, int o) override {
        return run([&] { return FileSystem::flock(fd, o); });
    }
    int rename(const char* a, const char* b) override {
        return run([&] { return FileSystem::rename(a, b); });
    }
    int link(const char* a, const char* b) override {
        return run([&] { return FileSystem::link(a, b); });
    }
    ssize_t readlink(const char* p, char* b, size_t n) override {
        return run([&] { return FileSystem::readlink(p, b, n); });
    }
    int unlink(const char* p) override {
        return run([&] { return FileSystem::unlink(p); });
    }
    int mkdir(const char* p, mode_t m) override {
        return run([&] { return FileSystem::mkdir(p, m); });
    }

private:
    template <typename F> auto run(F operation) -> decltype(operation()) {
        const bool here = ++count == target;
        if (here && action == Action::killBefore)
            ::raise(SIGKILL);
        if (here && action == Action::fail) {
            errno = failure;
            return -1;
        }
        const auto result = operation();
        if (here && action == Action::killAfter)
            ::raise(SIGKILL);
        return result;
    }
};
