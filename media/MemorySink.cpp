/*
 * Collects every write into a byte vector in memory; write always reports success.
 */
#include "MemorySink.h"

bool MemorySink::write(const void *data, size_t length) {
    const uint8_t *begin = static_cast<const uint8_t *>(data);
    bytes_.insert(bytes_.end(), begin, begin + length);
    return true;
}
