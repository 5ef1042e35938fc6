#include "OutputFile.h"

#ifdef _WIN32
#include "NativePath.h"
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::finish() {
    return close();
}

#ifdef _WIN32

bool OutputFile::create(const char *path) {
    discard();
    const std::string temporary = temporaryName(path);
    HANDLE file = CreateFileW(NativePath::wide(temporary.c_str()).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    handle_ = reinterpret_cast<intptr_t>(file);
    temporary_ = temporary;
    return true;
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
        temporary_.clear();
        return Naming::Done;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Naming::Exists
                                                                       : Naming::Failed;
}

void OutputFile::discard() {
    close();
    if (!temporary_.empty())
        DeleteFileW(NativePath::wide(temporary_.c_str()).c_str());
    temporary_.clear();
}

#else

bool OutputFile::create(const char *path) {
    discard();
    const std::string temporary = temporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    handle_ = fd;
    temporary_ = temporary;
    return true;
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
        temporary_.clear();
        return Naming::Done;
    }
    if (errno == EEXIST)
        return Naming::Exists;
        // Other errors may mean the file system cannot rename that way; a link can.
#endif
    if (::link(from, path) == 0) {
        ::unlink(from);
        temporary_.clear();
        return Naming::Done;
    }
    return errno == EEXIST ? Naming::Exists : Naming::Failed;
}

void OutputFile::discard() {
    close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

#endif
