// The foundation's process-wide state, back to a fresh process's (the run loop and the notification
// centre are TestEnvironment's own first step).
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KeychainItemStore.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemAllocator.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

void resetFoundation() {
    Clock::install(nullptr);
    Class::resetForTesting();
    NSBundle::setMainResourcePath("");
    Settings::shared().reset();
    NSTimeZone::resetDefaultTimeZone();
    NSTimeZone::resetSystemTimeZone();
    NSURLCache::setSharedURLCache(nullptr);
    NSURLConnection::resetDefaultUserAgent();
    NSURLConnection::setTimeoutIntervalLimit(0);
    // Tests talk to their stand-ins on this machine and nothing else.
    NSURLConnection::setLoadsOnlyLocalHosts(true);
    // Both read their files in the home the test environment has just installed.
    NSUserDefaults::resetStandardUserDefaults();
    KeychainItemStore::resetShared();
    SystemAllocator::setHeapForTesting(std::nullopt);
}

[[maybe_unused]] const bool registered = TestEnvironment::add(TestEnvironment::Layer::Foundation, resetFoundation);

}  // namespace
