#include "platform/foundation/NSURLCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/foundation/NSPathUtilities.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fileSuffix = ".cached";
constexpr std::string_view temporaryPrefix = ".tmp-";
// An answer larger than this share of a capacity is not kept there.
constexpr NSUInteger largestShare = 20;
// The layout of a file's head, kept in the head itself.
constexpr int64_t kFileFormat = 3;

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

// The head of a file is JSON, whose texts are UTF-8, while header fields (and texts inside userInfo)
// are whatever bytes came: each byte is written as the character of its number, as ISO 8859-1 reads
// it, which every byte string survives unchanged.
std::string textOfBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// The bytes textOfBytes wrote; nothing for a text it cannot have written.
std::optional<std::string> bytesOfText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        if ((c != 0xC2 && c != 0xC3) || i + 1 == text.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(text[++i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
    }
    return bytes;
}

// A field of the head when it is there with the type asked for (any whole number for an integer, any
// number for a floating one, a whole number from 0 up for an unsigned one); a damaged file has
// anything.
const nlohmann::json* fieldOf(const nlohmann::json& head, const char* name, nlohmann::json::value_t type) {
    using Type = nlohmann::json::value_t;
    const auto found = head.find(name);
    if (found == head.end()) return nullptr;
    const bool matches = type == Type::number_float     ? found->is_number()
                         : type == Type::number_integer ? found->is_number_integer()
                                                        : found->type() == type;
    return matches ? &*found : nullptr;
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
    std::optional<NSCachedURLResponse> cached = readFromDisk(*key, onDisk->second.size);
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
    const NSURLCacheStoragePolicy policy = stamped.storagePolicy();
    if (policy == NSURLCacheStorageAllowed || policy == NSURLCacheStorageAllowedOnDiskOnly) writeToDisk(*key, stamped);
    if (policy != NSURLCacheStorageAllowedOnDiskOnly) keepInMemory(*key, stamped);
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

NSUInteger NSURLCache::largestKept() const {
    std::lock_guard lock(mutex_);
    return std::max(memoryCapacity_, diskCapacity_) / largestShare;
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

// A file holds one line of JSON describing the answer, the body's length among it, then the body's
// bytes. Files without the current format (those of the first, which wrote texts as they came, and
// of the second, which kept no length) are dropped when read.
void NSURLCache::writeToDisk(const std::string& key, const NSCachedURLResponse& cached) {
    const NSHTTPURLResponse& response = cached.response();
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : response.allHeaderFields().entries()) {
        headers.push_back({textOfBytes(name), textOfBytes(value.stringValue())});
    }
    nlohmann::json head = {
        {"format", kFileFormat},
        {"key", textOfBytes(key)},
        {"url", textOfBytes(response.URL().absoluteString())},
        {"status", response.statusCode()},
        {"headers", headers},
        {"storedAt", cached.storedAt().timeIntervalSince1970},
        {"userInfo", textOfBytes(cached.userInfo().JSONString())},
        {"storagePolicy", static_cast<NSUInteger>(cached.storagePolicy())},
        {"length", cached.data().size()},
    };
    // Every text is UTF-8 by now; replacing rather than throwing is only the last guard.
    std::string text = head.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    NSUInteger size = text.size() + cached.data().size();
    if (size > diskCapacity_ / largestShare) return;

    std::string fileName = fileNameFor(key);
    std::string temporary = filePath(std::string(temporaryPrefix) + fileName);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.write(reinterpret_cast<const char*>(cached.data().data()), static_cast<std::streamsize>(cached.data().size()));
        // What the stream still buffers goes out only as it closes: a full disk refuses it there,
        // and a file renamed into place unchecked would be read back as the whole answer, cut. It is
        // not synced to the disk: a file a power cut leaves short is refused by its length when read.
        out.flush();
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return;
        }
    }
    std::error_code error;
    fs::rename(temporary, filePath(fileName), error);
    if (error) {
        fs::remove(temporary, error);
        return;
    }
    diskRecency_.push_front(fileName);
    disk_.emplace(fileName, OnDisk{size, diskRecency_.begin()});
    diskUsage_ += size;
    trimDisk();
}

// Any field missing, of another type or not as written makes the entry damaged: nothing.
std::optional<NSCachedURLResponse> NSURLCache::readFromDisk(const std::string& key, NSUInteger sizeHint) {
    using Type = nlohmann::json::value_t;
    std::ifstream in(filePath(fileNameFor(key)), std::ios::binary);
    std::string line;
    // A head without its line's end is a file cut short.
    if (!in || !std::getline(in, line) || in.eof()) return std::nullopt;
    const nlohmann::json head = nlohmann::json::parse(line, nullptr, false);
    if (!head.is_object()) return std::nullopt;
    const nlohmann::json* format = fieldOf(head, "format", Type::number_integer);
    const nlohmann::json* storedKey = fieldOf(head, "key", Type::string);
    const nlohmann::json* urlText = fieldOf(head, "url", Type::string);
    const nlohmann::json* status = fieldOf(head, "status", Type::number_integer);
    const nlohmann::json* headers = fieldOf(head, "headers", Type::array);
    const nlohmann::json* storedAt = fieldOf(head, "storedAt", Type::number_float);
    const nlohmann::json* userInfoText = fieldOf(head, "userInfo", Type::string);
    const nlohmann::json* length = fieldOf(head, "length", Type::number_unsigned);
    if (!format || format->get<int64_t>() != kFileFormat || !storedKey || !urlText || !status || !headers ||
        !storedAt || !userInfoText || !length)
        return std::nullopt;
    // Files written before the policy was kept in them were all allowed everywhere; one that is
    // there is one of the two the disk takes.
    NSURLCacheStoragePolicy policy = NSURLCacheStorageAllowed;
    if (head.contains("storagePolicy")) {
        const nlohmann::json* stored = fieldOf(head, "storagePolicy", Type::number_integer);
        if (!stored) return std::nullopt;
        const auto value = stored->get<int64_t>();
        if (value == int64_t{NSURLCacheStorageAllowedOnDiskOnly}) policy = NSURLCacheStorageAllowedOnDiskOnly;
        else if (value != int64_t{NSURLCacheStorageAllowed}) return std::nullopt;
    }
    if (bytesOfText(storedKey->get_ref<const std::string&>()) != key) return std::nullopt;
    std::optional<std::string> urlBytes = bytesOfText(urlText->get_ref<const std::string&>());
    std::optional<NSURL> url = urlBytes ? NSURL::URLWithString(*urlBytes) : std::nullopt;
    std::optional<std::string> userInfo = bytesOfText(userInfoText->get_ref<const std::string&>());
    if (!url || !userInfo) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : *headers) {
        if (!field.is_array() || field.size() != 2 || !field[0].is_string() || !field[1].is_string()) return std::nullopt;
        std::optional<std::string> name = bytesOfText(field[0].get_ref<const std::string&>());
        std::optional<std::string> value = bytesOfText(field[1].get_ref<const std::string&>());
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    // Gathered into the body's own bytes, sized from the file's length as last counted (a head may
    // tell any length): a photo's megabyte copied through growing buffers costs a page fault per
    // page, each time. A body shorter or longer than its head tells was cut or written over: the
    // answer is asked again rather than shown so.
    const auto told = length->get<uint64_t>();
    NSData bytes;
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(told, sizeHint > line.size() + 1 ? sizeHint - line.size() - 1 : 0)));
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > told) return std::nullopt;
    }
    if (in.bad() || bytes.size() != told) return std::nullopt;
    NSCachedURLResponse cached(NSHTTPURLResponse(*url, static_cast<NSInteger>(status->get<int64_t>()), fields),
                               std::move(bytes), Value::JSONObjectWithData(*userInfo), policy);
    cached.storedAt_ = NSDate{storedAt->get<double>()};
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
