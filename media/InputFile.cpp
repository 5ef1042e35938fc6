/*
 * Reads an input file only at given positions, on Windows through a file handle and elsewhere
 * through a descriptor. Every read goes through readRanges. It checks each range against the size
 * and tries to fill the range from the cache without waiting. It switches read-ahead on once a
 * read is left short, hints the ranges read-ahead says are due, then completes the reads with
 * calls that wait. open must succeed first: until then handle_ is -1 and every read fails.
 */
#include "InputFile.h"

#include <algorithm>

#ifdef _WIN32
#include "NativePath.h"
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

InputFile::~InputFile() {
    close();
}

InputFile::Opening InputFile::open(const char *path) {
    // Closing first lets one object open file after file, and clearing the plan keeps hints meant
    // for the previous file off this one.
    close();
    readAhead_.plan({});
    return openHandle(path);
}

ConversionResult InputFile::refusal(Opening opening) {
    // Done falls out of the switch to Ready, so only a folder or an unreadable input becomes a
    // refusal.
    switch (opening) {
    case Opening::Done:
        break;
    case Opening::Folder:
        return ConversionResult::InputIsFolder;
    case Opening::Failed:
        return ConversionResult::InputUnreadable;
    }
    return ConversionResult::Ready;
}

bool InputFile::read(uint64_t offset, void *destination, size_t length) {
    const ByteRange range{offset, length};
    return readRanges(&range, 1, destination);
}

bool InputFile::readRanges(const ByteRange *ranges, size_t count, void *destination) {
    char *out = static_cast<char *>(destination);
    // Ranges go in groups of batchSize so the pending reads fit a fixed array, and each range's
    // bytes land in destination right after the previous range's.
    PendingRead batch[batchSize];
    for (size_t first = 0; first < count; first += batchSize) {
        const size_t reads = std::min(batchSize, count - first);
        for (size_t i = 0; i < reads; ++i) {
            const ByteRange &range = ranges[first + i];
            // Checking offset against size_ first keeps size_ - offset from wrapping: with size_
            // 100, offset 90 and length 20, 20 > 10 refuses the range. A refusal in a later group
            // returns false after earlier groups were already read.
            if (handle_ == -1 || range.offset > size_ || range.length > size_ - range.offset)
                return false;
            batch[i] = {range.offset, out, size_t(range.length), 0};
            out += range.length;
        }
        // A read left short here means the cache lacked its bytes, and only that starts
        // read-ahead, so no hint goes out while everything is cached.
        readCached(batch, reads);
        for (size_t i = 0; i < reads; ++i)
            if (batch[i].done < batch[i].length)
                readAhead_.start();
        // The pieces due from this group's first offset are announced before the reads that wait,
        // so the system can fetch them meanwhile.
        for (const ByteRange &piece : readAhead_.due(batch[0].offset))
            announce(piece);
        if (!readWaiting(batch, reads))
            return false;
    }
    return true;
}

#ifdef _WIN32

InputFile::Opening InputFile::openHandle(const char *path) {
    const std::wstring widePath = NativePath::wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    // A folder is told by its attributes before opening, so it comes back as Folder rather than
    // Failed.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Opening::Folder;
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Opening::Failed;
    LARGE_INTEGER size;
    // Only disk files are kept, since every read is checked against a known size.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return Opening::Failed;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = uint64_t(size.QuadPart);
    return Opening::Done;
}

// Windows has no read that refuses to wait, nor a hint that queues a range without a
// buffer to read it into: every read waits, and announcing costs nothing.
void InputFile::readCached(PendingRead *, size_t) {}

void InputFile::announce(const ByteRange &) {}

// The cache manager notices reads in order by itself.
void InputFile::willReadInOrder() {
    readAhead_.plan({});
}

bool InputFile::readWaiting(PendingRead *reads, size_t count) {
    for (PendingRead *read = reads; read < reads + count; ++read) {
        while (read->done < read->length) {
            const uint64_t offset = read->offset + read->done;
            OVERLAPPED at = {};
            at.Offset = DWORD(offset);
            at.OffsetHigh = DWORD(offset >> 32);
            const size_t left = read->length - read->done;
            // Each call reads at most 0x40000000 bytes, so the count fits the DWORD that ReadFile
            // takes; longer reads loop.
            const DWORD chunk = left > 0x40000000 ? 0x40000000 : DWORD(left);
            DWORD done = 0;
            // The OVERLAPPED offset makes each call read at that position. A call that fails or
            // reads nothing ends the whole read with false, so the loop cannot spin at the end of
            // the file.
            if (!ReadFile(reinterpret_cast<HANDLE>(handle_), read->out + read->done, chunk, &done,
                          &at) ||
                done == 0)
                return false;
            read->done += done;
        }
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

InputFile::Opening InputFile::openHandle(const char *path) {
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    // Anything but a regular file is refused, since every read is checked against st_size.
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        // A folder that may not be read is a folder all the same.
        return stat(path, &status) == 0 && S_ISDIR(status.st_mode) ? Opening::Folder
                                                                   : Opening::Failed;
    }
    handle_ = fd;
    size_ = uint64_t(status.st_size);
    return Opening::Done;
}

void InputFile::readCached(PendingRead *reads, size_t count) {
#ifdef CLIPWREN_HAVE_URING
    // One read costs a system call either way; the ring pays off for many.
    if (count > 1 && ring_.run(int(handle_), reads, count, true))
        return;
#endif
#ifdef RWF_NOWAIT
    // With RWF_NOWAIT, preadv2 returns only bytes already cached and fails rather than wait. A
    // failure or a zero stops that read and leaves the rest to readWaiting, and a signal retries.
    for (PendingRead *read = reads; read < reads + count; ++read) {
        while (read->done < read->length) {
            iovec part = {read->out + read->done, read->length - read->done};
            const ssize_t done =
                preadv2(int(handle_), &part, 1, off_t(read->offset + read->done), RWF_NOWAIT);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                break;
            read->done += size_t(done);
        }
    }
#else
    (void)reads;
    (void)count;
#endif
}

void InputFile::announce(const ByteRange &range) {
    // Asks the kernel to start fetching the range into its cache; the call does not wait for the
    // bytes.
    posix_fadvise(int(handle_), off_t(range.offset), off_t(range.length), POSIX_FADV_WILLNEED);
}

void InputFile::willReadInOrder() {
    // A length of 0 covers the file to its end, and the plan is cleared so that read-ahead adds no
    // hints on top of the system's own.
    readAhead_.plan({});
    if (handle_ != -1)
        posix_fadvise(int(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool InputFile::readWaiting(PendingRead *reads, size_t count) {
#ifdef CLIPWREN_HAVE_URING
    // The ring lets the disk work on all of them at once; what it leaves is read below.
    if (count > 1)
        ring_.run(int(handle_), reads, count, false);
#endif
    // Plain pread finishes whatever the ring or the cached pass left. A signal retries, and an
    // error or an early end of file fails the call.
    for (PendingRead *read = reads; read < reads + count; ++read) {
        while (read->done < read->length) {
            const ssize_t done = pread(int(handle_), read->out + read->done,
                                       read->length - read->done, off_t(read->offset + read->done));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            read->done += size_t(done);
        }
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
