#pragma once

#include <cstddef>

// How many times the process's main thread has asked the kernel to flush a file to disk (fsync or
// fdatasync, by the app's own code or a library's) since the program started. The main thread runs
// the app's run loop: a flush there holds every frame and touch behind the disk.
size_t mainThreadDiskFlushes();
