// The kit's process-wide state: the shared request queue, the download and thumbnail queues, the shared caches
// and the shared HUDs. The registered header and footer classes are the foundation's (Class).
#include <cstdio>
#include <memory>

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZProgressHUD.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZThumbnail.h"
#include "KZLibraries/KZTipsHUD.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

bool queuesEmpty() {
    return KZRequestEngine::sharedRequestQueue().operationCount() == 0 &&
           KZImageView::downloadQueue()->operationCount() == 0 && KZButton::downloadQueue()->operationCount() == 0 &&
           KZThumbnail::queue()->operationCount() == 0;
}

// Cancelled requests let go of their callbacks at once; those already running end on the main loop.
void endRequests() {
    KZRequestEngine::resetForTesting();
    KZImageView::downloadQueue()->cancelAllOperations();
    KZButton::downloadQueue()->cancelAllOperations();
    KZThumbnail::queue()->cancelAllOperations();
    if (!NSRunLoop::mainRunLoop().runUntil(queuesEmpty, 60.0))
        std::fprintf(stderr, "TestEnvironment: requests of the last test were still running after 10 s\n");
}

// Disk work still queued would land in the next test's home, which the caches find anew on each use.
void emptyCache(KZFileCache& cache) {
    cache.clearMemory();
    cache.ioQueue()->sync([] {});
}

void resetKit() {
    endRequests();
    emptyCache(*KZFileCache::sharedFileCache());
    KZImageCache::sharedImageCache()->clearMemory();   // the pictures it decoded too
    emptyCache(*KZImageCache::sharedImageCache()->fileCache());
    KZProgressHUD::resetForTesting();
    KZTipsHUD::resetForTesting();
}

[[maybe_unused]] const bool registered = TestEnvironment::add(TestEnvironment::Layer::Kit, resetKit);

}  // namespace
