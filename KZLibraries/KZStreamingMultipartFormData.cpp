/*
 * Builds a multipart form body in memory and puts it into a shared request. The append methods
 * only collect parts, as dictionaries or raw bytes; bindBodyData() then writes them all through
 * BodyWriter, which encodes texts and copies file and data bytes untouched. The boundary is drawn
 * at construction and must be the same in every delimiter and in the Content-Type header. The
 * collected parts stay after binding, so binding again builds the body anew and rereads the files.
 */
#include "KZLibraries/KZStreamingMultipartFormData.h"

#include <mutex>
#include <random>

#include "KZLibraries/KZStringEncoding.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"

const std::string KZNetworkKitErrorDomain = "Molvanecn.KZNetworkKit.Error";

namespace {

const std::string kFailureReasonKey = "NSLocalizedFailureReason";
const std::string kOctetStream = "application/octet-stream";

// Seeded once from the system's entropy: opening the random device for every form cost a request
// more than its boundary is worth. A boundary need only be unlikely to occur in the parts.
std::string makeBoundary() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    // Each draw changes the generator's state, so forms made on several threads must take turns.
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<uint32_t> word;
    const uint32_t high = word(generator);
    const uint32_t low = word(generator);
    // Both words are padded with zeros to eight digits: 0x1F and 0xA give 0000001F0000000A.
    return NSString::stringWithFormat("KZBoundary+quil+%08X%08X", high, low);
}

// The English reason is both the lookup key and the fallback, so a text without a translation in
// the KZRequest table still reads properly.
NSError fileError(const std::string& reason) {
    const std::string text = NSBundle::mainBundle()->localizedStringForKey(reason, reason, std::string("KZRequest"));
    return NSError(KZNetworkKitErrorDomain, KZNetworkKitErrorCode, Value::dictionary({{kFailureReasonKey, text}}));
}

// "/tmp/a.png" gives "a.png"; a path without a slash, and "/" alone, come back whole.
std::string lastPathComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

// Names, file names and types come from callers and from file names on disk: a quote or a line
// break in them would end the header early and let the rest pose as headers or parts of its own.
std::string headerSafe(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    // Going byte by byte is fine for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and never match these three.
    for (char c : text) {
        if (c == '"') {
            safe += "%22";
        } else if (c == '\r') {
            safe += "%0D";
        } else if (c == '\n') {
            safe += "%0A";
        } else {
            safe.push_back(c);
        }
    }
    return safe;
}

// Appends to a body it only refers to, so the body must outlive the writer and may be moved away
// only after the last write.
class BodyWriter {
public:
    BodyWriter(NSData& body, NSUInteger encoding) : body_(body), encoding_(encoding) {}

    // A piece that the encoding cannot hold is left out, as the phone's appending of nothing does.
    void text(std::string_view text) {
        // What is left out is the whole string of one call, not just the character that does not
        // fit.
        if (auto encoded = KZStringEncoding::dataUsingEncoding(text, encoding_)) append(*encoded);
    }
    void append(const NSData& bytes) { body_.insert(body_.end(), bytes.begin(), bytes.end()); }

    void partHeader(const std::string& boundary, const std::string& name, const std::string& fileName,
                    const std::string& mimeType) {
        // A delimiter must begin a line. The writer does not add the line break before it, so
        // whoever writes a part has to end it with "\r\n".
        text("--" + boundary + "\r\n");
        text("Content-Disposition: form-data; name=\"" + headerSafe(name) + "\"; filename=\"" + headerSafe(fileName) +
             "\"\r\n");
        text("Content-Type: " + headerSafe(mimeType) + "\r\n");
        text("Content-Transfer-Encoding: binary\r\n");
        // The empty line ends the headers; the next byte written already belongs to the part's
        // content.
        text("\r\n");
    }

private:
    NSData& body_;
    NSUInteger encoding_;
};

}  // namespace

KZStreamingMultipartFormData::KZStreamingMultipartFormData(std::shared_ptr<NSURLRequest> request,
                                                           NSUInteger stringEncoding)
    : request_(std::move(request)), stringEncoding_(stringEncoding), boundary_(makeBoundary()) {}

void KZStreamingMultipartFormData::appendPartWithParameters(const Value& parameters) {
    // Entries merge by name: a field given again under the same name replaces the earlier value
    // instead of being sent twice.
    fieldParts_.addEntriesFromDictionary(parameters);
}

bool KZStreamingMultipartFormData::appendPartWithFileURL(const NSURL& fileURL, const std::string& name,
                                                         std::optional<NSError>* error) {
    return appendPartWithFileURL(fileURL, name, lastPathComponent(fileURL.path()), kOctetStream, error);
}

// Checks the URL when the part is added and records only where the file is; its bytes are read in
// bindBodyData(). On failure no part is added, false is returned, and the reason goes to error if
// the caller gave one.
bool KZStreamingMultipartFormData::appendPartWithFileURL(const NSURL& fileURL, const std::string& name,
                                                         const std::string& fileName, const std::string& mimeType,
                                                         std::optional<NSError>* error) {
    const char* reason = nullptr;
    if (!fileURL.isFileURL()) {
        reason = "Expected URL to be a file URL";
    } else if (!NSFileManager::defaultManager().fileExistsAtPath(fileURL.path())) {
        reason = "File URL not reachable.";
    }
    if (reason) {
        if (error) *error = fileError(reason);
        return false;
    }
    // The URL is kept as text, which bindBodyData() parses back into a URL before reading.
    fileParts_.addObject(Value::dictionary({{"fileURL", fileURL.absoluteString()},
                                            {"name", name},
                                            {"fileName", fileName},
                                            {"mimeType", mimeType}}));
    return true;
}

void KZStreamingMultipartFormData::appendPartWithData(const NSData& data, const std::string& name) {
    appendPartWithData(data, name, "file");
}

void KZStreamingMultipartFormData::appendPartWithData(const NSData& data, const std::string& name,
                                                      const std::string& fileName) {
    appendPartWithFileData(data, name, fileName, kOctetStream);
}

void KZStreamingMultipartFormData::appendPartWithFileData(const NSData& data, const std::string& name,
                                                          const std::string& fileName, const std::string& mimeType) {
    dataParts_.addObject(Value::dictionary(
        {{"data", Value::data(data)}, {"name", name}, {"fileName", fileName}, {"mimeType", mimeType}}));
}

// Bytes accumulate over several calls. Once there are any, bindBodyData() sends them alone.
void KZStreamingMultipartFormData::appendPartWithPlainText(const NSData& text) {
    plainTextData_.insert(plainTextData_.end(), text.begin(), text.end());
}

// Changes the request it was given in place, so other holders of that request see the new body
// too. With no parts at all the request comes back untouched.
std::shared_ptr<NSURLRequest> KZStreamingMultipartFormData::bindBodyData() {
    if (fileParts_.count() == 0 && dataParts_.count() == 0 && fieldParts_.count() == 0 && plainTextData_.empty()) {
        return request_;
    }
    // Plain text is how callers send a body of their own through the multipart entry point; the
    // request keeps the headers its builder gave it.
    if (!plainTextData_.empty()) {
        // The bytes are copied, not moved, so they are still there for another binding.
        request_->setHTTPBody(plainTextData_);
        return request_;
    }

    NSData body;
    BodyWriter writer(body, stringEncoding_);
    // A field "a" with value "1" in UTF-8 takes 36 bytes of delimiter line, 42 of disposition
    // line, 2 for the empty line and 3 for the value: 83 with the 32-character boundary from
    // makeBoundary().
    for (const auto& [name, value] : fieldParts_.entries()) {
        writer.text("--" + boundary_ + "\r\n");
        writer.text("Content-Disposition: form-data; name=\"" + headerSafe(name) + "\"\r\n");
        writer.text("\r\n");
        writer.text(value.isString() ? value.stringValue() : value.description());
        writer.text("\r\n");
    }
    for (const Value& part : fileParts_.allValues()) {
        writer.partHeader(boundary_, part["name"].stringValue(), part["fileName"].stringValue(),
                          part["mimeType"].stringValue());
        // Read now, so a file that changed since it was added goes out as it is; one that has gone
        // contributes no bytes.
        if (const auto url = NSURL::URLWithString(part["fileURL"].stringValue())) {
            if (const auto contents = NSFileManager::defaultManager().contentsAtPath(url->path())) {
                writer.append(*contents);
            }
        }
        writer.text("\r\n");
    }
    for (const Value& part : dataParts_.allValues()) {
        writer.partHeader(boundary_, part["name"].stringValue(), part["fileName"].stringValue(),
                          part["mimeType"].stringValue());
        writer.append(part["data"].dataValue());
        writer.text("\r\n");
    }
    // The two trailing dashes mark the end of the form. After the 83-byte field above, these 38
    // bytes bring Content-Length to 121.
    writer.text(NSString::stringWithFormat("--%@--\r\n", boundary_));

    // Measured before the move below, after which the size of body can no longer be relied on.
    const auto length = static_cast<unsigned long long>(body.size());
    request_->setHTTPBody(std::move(body));
    request_->setValue(NSString::stringWithFormat("multipart/form-data; boundary=%@", boundary_), "Content-Type");
    request_->setValue(NSString::stringWithFormat("%llu", length), "Content-Length");
    return request_;
}
