#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZFileCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TestHome.h"

// A fresh app home and a manual clock (file dates follow it) for cache tests, with a way to wait
// until a cache's queue has run everything issued so far.
class CacheFixture : public ::testing::Test {
protected:
    // The queue is serial, so once a marker issued now has run, so has everything before it.
    void drain(const KZFileCache& cache) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        cache.ioQueue()->async([ran] { *ran = true; });
        ASSERT_TRUE(loop.runUntil([&] { return ran->load(); }));
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    static std::string cachesFolder(const std::string& home) { return home + "/Library/Caches"; }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};
