#include "platform/foundation/SystemAllocator.h"

#include <malloc.h>

#include <mutex>

void SystemAllocator::returnLargeBlocks() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}
