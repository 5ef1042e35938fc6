#include "OutputFile.h"

#include "SafeName.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include "NativePath.h"
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr const char *separators = "/\\";
#else
constexpr const char *separators = "/";
#endif

// The temporary files being written, for the interrupt handler, which may neither lock nor
// allocate. More at once than there are places are left to the usual clean-up.
std::atomic<const char *> pending[16];

void rememberPending(const char *temporary) {
    for (std::atomic<const char *> &place : pending) {
        const char *empty = nullptr;
        if (place.compare_exchange_strong(empty, temporary))
            return;
    }
}

void forgetPending(const char *temporary) {
    for (std::atomic<const char *> &place : pending) {
        const char *expected = temporary;
        place.compare_exchange_strong(expected, nullptr);
    }
}

// FNV-1a, 32 bits.
uint32_t checksum(const std::string &text) {
    uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::finish() {
    return close();
}

std::string OutputFile::temporaryName(const std::string &path) {
    const size_t separator = path.find_last_of(separators);
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::string name = path.substr(nameStart);
    const size_t suffix = std::strlen(SafeName::partSuffix);
    if (name.size() + suffix <= SafeName::maxNameBytes)
        return path + SafeName::partSuffix;
    // The start of the name and a checksum of all of it, so that long names that start
    // alike still get temporary names of their own.
    char mark[10];
    std::snprintf(mark, sizeof mark, "~%08x", unsigned(checksum(name)));
    const size_t room = SafeName::maxNameBytes - suffix - std::strlen(mark);
    return path.substr(0, nameStart) + SafeName::fitted(name, room) + mark + SafeName::partSuffix;
}

void OutputFile::forget() {
    if (!temporary_.empty())
        forgetPending(temporary_.c_str());
}

#ifdef _WIN32

OutputFile::Naming OutputFile::create(const char *path) {
    discard();
    if (GetFileAttributesW(NativePath::wide(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return Naming::Exists;
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return Naming::Failed;
    const std::string temporary = temporaryName(path);
    // CREATE_NEW never opens an existing file or link. Shared for deletion, so that an
    // interrupt can remove it while it is open.
    HANDLE file =
        CreateFileW(NativePath::wide(temporary.c_str()).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS ? Naming::Exists : Naming::Failed;
    handle_ = reinterpret_cast<intptr_t>(file);
    temporary_ = temporary;
    rememberPending(temporary_.c_str());
    return Naming::Done;
}

bool OutputFile::write(const void *data, size_t length) {
    const char *in = static_cast<const char *>(data);
    while (length > 0) {
        const DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length);
        DWORD done = 0;
        if (handle_ == -1 ||
            !WriteFile(reinterpret_cast<HANDLE>(handle_), in, chunk, &done, nullptr) || done == 0)
            return false;
        in += done;
        length -= done;
    }
    return true;
}

bool OutputFile::close() {
    if (handle_ == -1)
        return true;
    const bool ok = CloseHandle(reinterpret_cast<HANDLE>(handle_)) != 0;
    handle_ = -1;
    return ok;
}

OutputFile::Naming OutputFile::name(const char *path) {
    if (handle_ != -1 || temporary_.empty())
        return Naming::Failed;
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
    if (MoveFileExW(NativePath::wide(temporary_.c_str()).c_str(), NativePath::wide(path).c_str(),
                    0)) {
        forget();
        temporary_.clear();
        return Naming::Done;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Naming::Exists
                                                                       : Naming::Failed;
}

void OutputFile::discard() {
    close();
    forget();
    if (!temporary_.empty())
        DeleteFileW(NativePath::wide(temporary_.c_str()).c_str());
    temporary_.clear();
}

namespace {

// Runs on a thread of its own, with the signal's default action already back in place.
void removePending(int signal) {
    for (std::atomic<const char *> &place : pending) {
        if (const char *temporary = place.load())
            DeleteFileW(NativePath::wide(temporary).c_str());
    }
    std::raise(signal);
}

} // namespace

void OutputFile::removeTemporaryFilesOnInterrupt() {
    std::signal(SIGINT, removePending);
    std::signal(SIGTERM, removePending);
}

#else

OutputFile::Naming OutputFile::create(const char *path) {
    discard();
    struct stat status;
    if (lstat(path, &status) == 0)
        return Naming::Exists;
    if (errno != ENOENT)
        return Naming::Failed;
    const std::string temporary = temporaryName(path);
    // O_EXCL never opens an existing file, nor the target of a link of that name.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Naming::Exists : Naming::Failed;
    handle_ = fd;
    temporary_ = temporary;
    rememberPending(temporary_.c_str());
    return Naming::Done;
}

bool OutputFile::write(const void *data, size_t length) {
    const char *in = static_cast<const char *>(data);
    while (length > 0) {
        if (handle_ == -1)
            return false;
        const ssize_t done = ::write(int(handle_), in, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        in += done;
        length -= size_t(done);
    }
    return true;
}

bool OutputFile::close() {
    if (handle_ == -1)
        return true;
    const bool ok = ::close(int(handle_)) == 0;
    handle_ = -1;
    return ok;
}

OutputFile::Naming OutputFile::name(const char *path) {
    if (handle_ != -1 || temporary_.empty())
        return Naming::Failed;
    const char *from = temporary_.c_str();
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, path, RENAME_NOREPLACE) == 0) {
        forget();
        temporary_.clear();
        return Naming::Done;
    }
    if (errno == EEXIST)
        return Naming::Exists;
        // Other errors may mean the file system cannot rename that way; a link can.
#endif
    if (::link(from, path) == 0) {
        forget();
        ::unlink(from);
        temporary_.clear();
        return Naming::Done;
    }
    return errno == EEXIST ? Naming::Exists : Naming::Failed;
}

void OutputFile::discard() {
    close();
    forget();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

namespace {

// The action given with SA_RESETHAND is the default one again by now: raised once more,
// the signal ends the program as it would have without the handler.
void removePending(int signal) {
    for (std::atomic<const char *> &place : pending) {
        if (const char *temporary = place.load())
            ::unlink(temporary);
    }
    raise(signal);
}

} // namespace

void OutputFile::removeTemporaryFilesOnInterrupt() {
    struct sigaction action = {};
    action.sa_handler = removePending;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#endif
