#include "OutputFile.h"

#ifdef _WIN32
#include "NativePath.h"
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

OutputFile::~OutputFile() {
    close();
}

#ifdef _WIN32

OutputFile::Creation OutputFile::create(const char *path) {
    close();
    path_.clear();
    HANDLE file = CreateFileW(NativePath::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Creation::Exists
                                                                           : Creation::Failed;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    path_ = path;
    return Creation::Created;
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

void OutputFile::discard() {
    close();
    if (!path_.empty())
        DeleteFileW(NativePath::wide(path_.c_str()).c_str());
    path_.clear();
}

#else

OutputFile::Creation OutputFile::create(const char *path) {
    close();
    path_.clear();
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Creation::Exists : Creation::Failed;
    handle_ = fd;
    path_ = path;
    return Creation::Created;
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

void OutputFile::discard() {
    close();
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

#endif
