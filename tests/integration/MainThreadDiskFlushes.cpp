#include "tests/integration/MainThreadDiskFlushes.h"

#include <atomic>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

// This program's own fsync and fdatasync stand in front of the C library's for every caller in the
// process (the app's libraries, SQLite), count the calls made on the main thread and pass each on.
namespace {

std::atomic<size_t> flushes{0};

void countIfOnMainThread() {
    if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) flushes.fetch_add(1, std::memory_order_relaxed);
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    countIfOnMainThread();
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    countIfOnMainThread();
    return real(fd);
}

size_t mainThreadDiskFlushes() { return flushes.load(std::memory_order_relaxed); }
