/*
 * Sets glibc malloc thresholds on Linux so that freed memory stays in the heap; on other systems
 * it does nothing.
 */
#include "allocator.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneMemoryAllocator() {
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
  constexpr int kKeep = 64 * 1024 * 1024;
  mallopt(M_TRIM_THRESHOLD, kKeep);
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TOP_PAD, 4 * 1024 * 1024);
#endif
}
