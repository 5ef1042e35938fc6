/*
 * Copies a byte range out of a memory buffer, refusing any range past its end without overflowing
 * offset plus length.
 */
#include "MemorySource.h"

#include <cstring>

bool MemorySource::read(uint64_t offset, void *destination, size_t length) {
    if (offset > size_ || length > size_ - offset)
        return false;
    if (length > 0)
        std::memcpy(destination, data_ + offset, length);
    return true;
}
