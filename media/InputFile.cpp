#include "InputFile.h"

#ifdef _WIN32
#include "NativePath.h"
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

InputFile::~InputFile() {
    close();
}

#ifdef _WIN32

bool InputFile::open(const char *path) {
    close();
    HANDLE file = CreateFileW(NativePath::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = uint64_t(size.QuadPart);
    return true;
}

bool InputFile::read(uint64_t offset, void *destination, size_t length) {
    if (handle_ == -1 || offset > size_ || length > size_ - offset)
        return false;
    char *out = static_cast<char *>(destination);
    while (length > 0) {
        OVERLAPPED at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        const DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length);
        DWORD done = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, chunk, &done, &at) || done == 0)
            return false;
        out += done;
        offset += done;
        length -= done;
    }
    return true;
}

void InputFile::close() {
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    size_ = 0;
}

#else

bool InputFile::open(const char *path) {
    close();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = uint64_t(status.st_size);
    return true;
}

bool InputFile::read(uint64_t offset, void *destination, size_t length) {
    if (handle_ == -1 || offset > size_ || length > size_ - offset)
        return false;
    char *out = static_cast<char *>(destination);
    while (length > 0) {
        const ssize_t done = pread(int(handle_), out, length, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        out += done;
        offset += uint64_t(done);
        length -= size_t(done);
    }
    return true;
}

void InputFile::close() {
    if (handle_ != -1)
        ::close(int(handle_));
    handle_ = -1;
    size_ = 0;
}

#endif
