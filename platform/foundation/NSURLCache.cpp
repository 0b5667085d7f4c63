#include "platform/foundation/NSURLCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/foundation/NSPathUtilities.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fileSuffix = ".cached";
constexpr std::string_view temporaryPrefix = ".tmp-";
// An answer larger than this share of a capacity is not kept there.
constexpr NSUInteger largestShare = 20;

std::optional<std::string> keyFor(const NSURLRequest& request) {
    if (!request.URL()) return std::nullopt;
    const std::string& text = request.URL()->absoluteString();
    return text.substr(0, text.find('#'));
}

std::string fileNameFor(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string name;
    for (unsigned i = 0; i < length; ++i) {
        name.push_back(hex[digest[i] >> 4]);
        name.push_back(hex[digest[i] & 15]);
    }
    return name + std::string(fileSuffix);
}

NSUInteger memoryCost(const NSCachedURLResponse& cached) {
    NSUInteger cost = cached.data().size() + cached.response().URL().absoluteString().size();
    for (const auto& [name, value] : cached.response().allHeaderFields().entries()) {
        cost += name.size() + value.stringValue().size();
    }
    return cost;
}

}  // namespace

NSURLCache::NSURLCache(NSUInteger memoryCapacity, NSUInteger diskCapacity, std::optional<std::string> diskPath)
    : diskPath_(diskPath ? *diskPath : NSCachesDirectoryPath() + "/URLCache"),
      memoryCapacity_(memoryCapacity),
      diskCapacity_(diskCapacity) {
    loadDiskIndex();
}

namespace {

std::mutex& sharedMutex() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::shared_ptr<NSURLCache>& sharedCache() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static auto& cache = *new std::shared_ptr<NSURLCache>;
    return cache;
}

}  // namespace

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache() {
    std::lock_guard lock(sharedMutex());
    auto& cache = sharedCache();
    if (!cache) cache = std::make_shared<NSURLCache>(512 * 1024, 10 * 1024 * 1024);
    return cache;
}

void NSURLCache::setSharedURLCache(std::shared_ptr<NSURLCache> cache) {
    std::lock_guard lock(sharedMutex());
    sharedCache() = std::move(cache);
}

std::optional<NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request) {
    auto key = keyFor(request);
    if (!key) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (auto found = memory_.find(*key); found != memory_.end()) {
        memoryRecency_.splice(memoryRecency_.begin(), memoryRecency_, found->second.recency);
        return found->second.cached;
    }
    std::string fileName = fileNameFor(*key);
    auto onDisk = disk_.find(fileName);
    if (onDisk == disk_.end()) return std::nullopt;
    std::optional<NSCachedURLResponse> cached = readFromDisk(*key);
    if (!cached) {
        forgetOnDisk(fileName);
        return std::nullopt;
    }
    diskRecency_.splice(diskRecency_.begin(), diskRecency_, onDisk->second.recency);
    std::error_code ignored;
    // The file's time keeps the order of use for the next process.
    fs::last_write_time(filePath(fileName), fs::file_time_type::clock::now(), ignored);
    if (cached->storagePolicy() == NSURLCacheStorageAllowed) keepInMemory(*key, *cached);
    return cached;
}

void NSURLCache::storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request) {
    auto key = keyFor(request);
    if (!key || cachedResponse.storagePolicy() == NSURLCacheStorageNotAllowed) return;
    NSCachedURLResponse stamped = cachedResponse;
    stamped.storedAt_ = NSDate::date();
    std::lock_guard lock(mutex_);
    forgetInMemory(*key);
    forgetOnDisk(fileNameFor(*key));
    if (stamped.storagePolicy() == NSURLCacheStorageAllowed) writeToDisk(*key, stamped);
    keepInMemory(*key, stamped);
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request) {
    auto key = keyFor(request);
    if (!key) return;
    std::lock_guard lock(mutex_);
    forgetInMemory(*key);
    forgetOnDisk(fileNameFor(*key));
}

void NSURLCache::removeAllCachedResponses() {
    std::lock_guard lock(mutex_);
    while (!memoryRecency_.empty()) forgetInMemory(memoryRecency_.back());
    while (!diskRecency_.empty()) forgetOnDisk(diskRecency_.back());
}

NSUInteger NSURLCache::memoryCapacity() const {
    std::lock_guard lock(mutex_);
    return memoryCapacity_;
}

void NSURLCache::setMemoryCapacity(NSUInteger capacity) {
    std::lock_guard lock(mutex_);
    memoryCapacity_ = capacity;
    trimMemory();
}

NSUInteger NSURLCache::diskCapacity() const {
    std::lock_guard lock(mutex_);
    return diskCapacity_;
}

void NSURLCache::setDiskCapacity(NSUInteger capacity) {
    std::lock_guard lock(mutex_);
    diskCapacity_ = capacity;
    trimDisk();
}

NSUInteger NSURLCache::currentMemoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

NSUInteger NSURLCache::currentDiskUsage() const {
    std::lock_guard lock(mutex_);
    return diskUsage_;
}

void NSURLCache::keepInMemory(const std::string& key, const NSCachedURLResponse& cached) {
    NSUInteger cost = memoryCost(cached);
    if (cost > memoryCapacity_ / largestShare) return;
    forgetInMemory(key);
    memoryRecency_.push_front(key);
    memory_.emplace(key, InMemory{cached, cost, memoryRecency_.begin()});
    memoryUsage_ += cost;
    trimMemory();
}

void NSURLCache::forgetInMemory(const std::string& key) {
    auto found = memory_.find(key);
    if (found == memory_.end()) return;
    memoryUsage_ -= found->second.cost;
    memoryRecency_.erase(found->second.recency);
    memory_.erase(found);
}

void NSURLCache::trimMemory() {
    while (memoryUsage_ > memoryCapacity_ && !memoryRecency_.empty()) forgetInMemory(memoryRecency_.back());
}

std::string NSURLCache::filePath(const std::string& fileName) const { return diskPath_ + "/" + fileName; }

// A file holds one line of JSON describing the answer, then the body's bytes.
void NSURLCache::writeToDisk(const std::string& key, const NSCachedURLResponse& cached) {
    const NSHTTPURLResponse& response = cached.response();
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : response.allHeaderFields().entries()) {
        headers.push_back({name, value.stringValue()});
    }
    nlohmann::json head = {
        {"key", key},
        {"url", response.URL().absoluteString()},
        {"status", response.statusCode()},
        {"headers", headers},
        {"storedAt", cached.storedAt().timeIntervalSince1970},
        {"userInfo", cached.userInfo().JSONString()},
    };
    std::string text = head.dump() + "\n";
    NSUInteger size = text.size() + cached.data().size();
    if (size > diskCapacity_ / largestShare) return;

    std::string fileName = fileNameFor(key);
    std::string temporary = filePath(std::string(temporaryPrefix) + fileName);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.write(reinterpret_cast<const char*>(cached.data().data()), static_cast<std::streamsize>(cached.data().size()));
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return;
        }
    }
    std::error_code error;
    fs::rename(temporary, filePath(fileName), error);
    if (error) return;
    diskRecency_.push_front(fileName);
    disk_.emplace(fileName, OnDisk{size, diskRecency_.begin()});
    diskUsage_ += size;
    trimDisk();
}

std::optional<NSCachedURLResponse> NSURLCache::readFromDisk(const std::string& key) {
    std::ifstream in(filePath(fileNameFor(key)), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    nlohmann::json head = nlohmann::json::parse(line, nullptr, false);
    if (!head.is_object() || head.value("key", "") != key) return std::nullopt;
    std::optional<NSURL> url = NSURL::URLWithString(head.value("url", ""));
    if (!url || !head["headers"].is_array() || !head["status"].is_number_integer()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : head["headers"]) {
        if (!field.is_array() || field.size() != 2 || !field[0].is_string() || !field[1].is_string()) return std::nullopt;
        fields.emplace_back(field[0].get<std::string>(), field[1].get<std::string>());
    }
    std::ostringstream body;
    body << in.rdbuf();
    std::string bytes = body.str();
    NSCachedURLResponse cached(NSHTTPURLResponse(*url, head["status"].get<NSInteger>(), fields),
                               NSData(bytes.begin(), bytes.end()),
                               Value::JSONObjectWithData(head.value("userInfo", "")));
    cached.storedAt_ = NSDate{head.value("storedAt", 0.0)};
    return cached;
}

void NSURLCache::forgetOnDisk(const std::string& fileName) {
    auto found = disk_.find(fileName);
    if (found == disk_.end()) return;
    std::error_code ignored;
    fs::remove(filePath(fileName), ignored);
    diskUsage_ -= found->second.size;
    diskRecency_.erase(found->second.recency);
    disk_.erase(found);
}

void NSURLCache::trimDisk() {
    while (diskUsage_ > diskCapacity_ && !diskRecency_.empty()) forgetOnDisk(diskRecency_.back());
}

void NSURLCache::loadDiskIndex() {
    std::error_code error;
    fs::create_directories(diskPath_, error);
    struct Found {
        fs::file_time_type used;
        std::string name;
        NSUInteger size;
    };
    std::vector<Found> files;
    for (const auto& entry : fs::directory_iterator(diskPath_, error)) {
        std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (name.starts_with(temporaryPrefix)) {
            fs::remove(entry.path(), ignored);   // left by a write that never finished
            continue;
        }
        if (!name.ends_with(fileSuffix) || !entry.is_regular_file(ignored)) continue;
        files.push_back({entry.last_write_time(ignored), name, static_cast<NSUInteger>(entry.file_size(ignored))});
    }
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) {
        return a.used != b.used ? a.used > b.used : a.name < b.name;
    });
    for (const Found& file : files) {
        diskRecency_.push_back(file.name);
        disk_.emplace(file.name, OnDisk{file.size, std::prev(diskRecency_.end())});
        diskUsage_ += file.size;
    }
    trimDisk();
}
