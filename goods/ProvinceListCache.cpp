/*
 * Reads and writes the province list as a file in the shared cache's folder, and both directions
 * get the file's place from path(). Each failed check on reading ends in a nil value, so a caller
 * needs a single test before it fetches the list anew and hands it to store.
 */
#include "goods/ProvinceListCache.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/KZFileCache.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyListJSON.h"

std::string ProvinceListCache::path() {
    const auto& cache = KZFileCache::sharedFileCache();
    return cache->diskCachePath() + "/" + cache->cachedFileNameForKey(kCacheKey);
}

Value ProvinceListCache::todaysList() {
    const std::string file = path();
    const auto& files = NSFileManager::defaultManager();
    const auto attributes = files.attributesOfItemAtPath(file);
    if (!attributes || !KZLibraries::isSameDay(attributes->creationDate, NSDate::date())) return Value();
    const auto contents = files.contentsAtPath(file);
    if (!contents) return Value();
    const auto list = PropertyListJSON::parseDocument(std::string_view(reinterpret_cast<const char*>(contents->data()),
                                                                       contents->size()));
    // A document that parses can still be a dictionary or an empty array; neither is passed on as
    // a list.
    if (!list || !list->isArray() || list->count() == 0) return Value();
    return *list;
}

bool ProvinceListCache::store(const Value& list) {
    const std::string document = PropertyListJSON::document(list);
    return NSFileManager::defaultManager().writeData(NSData(document.begin(), document.end()), path(), true);
}
