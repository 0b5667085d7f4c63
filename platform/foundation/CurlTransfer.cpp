/*
 * Prepares a curl easy handle from one NSURLRequest and turns what curl reports into a queue of
 * events, which the owner takes in order with takeEvent(). open() has to succeed before CurlMulti
 * can run the handle; after that curl's callbacks feed header(), onBody() and reportUploaded(),
 * and completed() or timedOut() queues the closing event. Body bytes and a successful end both
 * pass through emitResponse() first, so the response precedes them and is reported once. Held and
 * paused transfers leave their bytes with curl until resume().
 */
#include "platform/foundation/CurlTransfer.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLConnection.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>

namespace {

// The most bytes of a body that one event carries.
constexpr size_t kMostMergedBytes = 64 * 1024;

// Ignores case. The sizes are compared first because std::equal reads as many characters from b as
// a has, and the casts are needed because tolower is undefined for negative char values.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Line ends are stripped only at the back, so a bare CR LF comes out empty, which header() takes
// as the end of a header block. The result points into the caller's buffer and must be copied to
// outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// A header line may not smuggle in further lines.
std::string withoutLineBreaks(std::string_view text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != '\r' && c != '\n'; });
    return out;
}

}  // namespace

CurlTransfer::CurlTransfer(NSURLRequest request) : request_(std::move(request)) {}

CurlTransfer::~CurlTransfer() {
    // The handle goes before the header list, because curl keeps a pointer to the list and does
    // not copy it. The list may be null here, which curl accepts.
    if (handle_) curl_easy_cleanup(handle_);
    curl_slist_free_all(headerList_);
}

std::optional<NSError> CurlTransfer::open(const std::string& defaultUserAgent) {
    static std::once_flag initialised;
    // CurlMulti's constructor makes the same call. curl counts these calls, so it does not matter
    // which of the two comes first.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::optional<NSURL>& url = request_.URL();
    if (!url || !(sameText(url->scheme(), "http") || sameText(url->scheme(), "https"))) {
        return errorWithCode(NSURLErrorUnsupportedURL);
    }
    if (NSURLConnection::loadsOnlyLocalHosts()) {
        const std::string host = url->host();
        // Gives the same code that errorFor() gives for a failed name lookup, so the owner sees an
        // unknown host.
        if (!sameText(host, "localhost") && host != "127.0.0.1" && host != "::1") return errorWithCode(NSURLErrorCannotFindHost);
    }
    handle_ = curl_easy_init();
    if (!handle_) return errorWithCode(NSURLErrorUnknown);

    // The limit can only shorten the interval: a request of 30 s under a limit of 5 s gets 5 s,
    // and a limit of 0 leaves it at 30 s.
    double seconds = request_.timeoutInterval() > 0 ? request_.timeoutInterval() : 60.0;
    if (const double limit = NSURLConnection::timeoutIntervalLimit(); limit > 0) seconds = std::min(seconds, limit);
    // This bounds the time without progress, not the whole transfer, so it is not given to curl as
    // a total time-out. CurlMulti compares deadline() with the time and calls timedOut().
    idleTimeout_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    touch();

    curl_easy_setopt(handle_, CURLOPT_URL, url->absoluteString().c_str());
    curl_easy_setopt(handle_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets never pass the scheme check above, so curl has to hold them to the same two
    // schemes.
    curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, followsRedirects_ ? 1L : 0L);
    curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaximumRedirects);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which does not suit a process with several
    // threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    if (request_.usesFreshConnection()) curl_easy_setopt(handle_, CURLOPT_FRESH_CONNECT, 1L);
    // A proxy could never reach this machine's own services.
    curl_easy_setopt(handle_, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "");
    // The extra millisecond keeps the value above zero, which curl would read as its own default:
    // 0.0004 s truncates to 0 and becomes 1, while 60 s becomes 60001.
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(seconds * 1000) + 1);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
    // curl calls the progress function only with this switched off; upload progress depends on it.
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);

    const std::string& method = request_.HTTPMethod();
    const NSData& body = request_.HTTPBody();
    if (method == "GET") {
        curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    } else {
        // A POST sends a body even when it is empty; other methods only when they have one.
        // reportUploaded() stays silent when this is false.
        sendsBody_ = method == "POST" || !body.empty();
        if (sendsBody_) {
            // With a null pointer curl would ask a read callback for the body, so an empty body
            // needs some address. curl does not copy the bytes: request_ must keep its body
            // unchanged while the transfer runs.
            static const char nothing = 0;
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body.empty() ? &nothing : reinterpret_cast<const char*>(body.data()));
        }
        // Replaces only the verb: without it a PUT with a body would go out as POST, and a DELETE
        // without one as GET.
        if (method != "POST") curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // The request's fields go out as set. curl computes Content-Length from the body, and its own
    // additions that the request did not ask for are taken back: the form Content-Type it gives a
    // POST (a plain-text body goes out without one) and the "Expect: 100-continue" of large bodies.
    bool hasContentType = false, hasExpect = false, hasUserAgent = false;
    for (const auto& [name, value] : request_.headerFields()) {
        if (sameText(name, "Content-Length")) continue;
        hasContentType |= sameText(name, "Content-Type");
        hasExpect |= sameText(name, "Expect");
        hasUserAgent |= sameText(name, "User-Agent");
        std::string line = withoutLineBreaks(name);
        // curl drops a field written "Name:"; "Name;" is how it sends one with an empty value.
        line += value.empty() ? ";" : ": " + withoutLineBreaks(value);
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    if (sendsBody_ && !hasContentType) headerList_ = curl_slist_append(headerList_, "Content-Type:");
    if (!hasExpect) headerList_ = curl_slist_append(headerList_, "Expect:");
    if (!hasUserAgent) curl_easy_setopt(handle_, CURLOPT_USERAGENT, defaultUserAgent.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headerList_);
    return std::nullopt;
}

// The flags are set before curl_easy_pause because curl may call onBody() from inside it with the
// bytes it kept back. resuming_ lets the first piece through even in a long turn, so each resume
// can make progress; a held transfer pauses again regardless.
void CurlTransfer::resume() {
    if (!paused_) return;
    paused_ = false;
    resuming_ = true;
    touch();
    curl_easy_pause(handle_, CURLPAUSE_CONT);
    resuming_ = false;
}

// Only notes the state: onBody() pauses when the next bytes arrive, and CurlMulti::hold() arranges
// the resume. Repeating the same state returns early and so does not push the deadline back.
void CurlTransfer::setHeld(bool held) {
    if (held_ == held) return;
    held_ = held;
    // Its time without progress counts from when it was let go.
    if (!held) touch();
}

std::optional<CurlTransfer::Event> CurlTransfer::takeEvent() {
    if (events_.empty()) return std::nullopt;
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void CurlTransfer::completed(CURLcode result) {
    if (result == CURLE_OK) {
        // Covers answers without a body and redirects that curl did not follow, which header()
        // left unreported. A failure forces no response, so Failed may arrive without one.
        emitResponse();
        push(Finished{});
    } else {
        push(Failed{errorFor(result)});
    }
}

void CurlTransfer::timedOut() { push(Failed{errorWithCode(NSURLErrorTimedOut)}); }

NSError CurlTransfer::errorFor(CURLcode result) const {
    // Results not listed below keep this code; curl's own text still goes along as the debug
    // description.
    NSInteger code = NSURLErrorUnknown;
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL: code = NSURLErrorUnsupportedURL; break;
    case CURLE_URL_MALFORMAT: code = NSURLErrorBadURL; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: code = NSURLErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        // The system's error tells a missing network from a host that does not answer: ENETUNREACH
        // means not connected, ECONNREFUSED means cannot connect to the host.
        if (handle_) curl_easy_getinfo(handle_, CURLINFO_OS_ERRNO, &osError);
        code = (osError == ENETUNREACH || osError == ENETDOWN) ? NSURLErrorNotConnectedToInternet
                                                                : NSURLErrorCannotConnectToHost;
        break;
    }
    case CURLE_OPERATION_TIMEDOUT: code = NSURLErrorTimedOut; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: code = NSURLErrorNetworkConnectionLost; break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: code = NSURLErrorBadServerResponse; break;
    case CURLE_BAD_CONTENT_ENCODING: code = NSURLErrorCannotDecodeContentData; break;
    case CURLE_TOO_MANY_REDIRECTS: code = NSURLErrorHTTPTooManyRedirects; break;
    case CURLE_FILESIZE_EXCEEDED: code = NSURLErrorDataLengthExceedsMaximum; break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: code = NSURLErrorServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED: code = NSURLErrorSecureConnectionFailed; break;
    case CURLE_ABORTED_BY_CALLBACK: code = NSURLErrorCancelled; break;
    default: break;
    }
    return errorWithCode(code, curl_easy_strerror(result));
}

NSError CurlTransfer::errorWithCode(NSInteger code, const char* detail) const {
    Value userInfo = Value::mutableDictionary();
    if (detail) userInfo.setObject(detail, "NSDebugDescription");
    // A plain error of the same code supplies the standard message, since the error being built
    // gets its own userInfo.
    userInfo.setObject(NSError(NSURLErrorDomain, code).localizedDescription(), NSLocalizedDescriptionKey);
    if (request_.URL()) userInfo.setObject(request_.URL()->absoluteString(), NSURLErrorFailingURLStringErrorKey);
    return NSError(NSURLErrorDomain, code, userInfo);
}

size_t CurlTransfer::onHeader(char* buffer, size_t size, size_t count, void* self) {
    static_cast<CurlTransfer*>(self)->header(std::string_view(buffer, size * count));
    // Any other count would make curl fail the transfer.
    return size * count;
}

size_t CurlTransfer::onBody(char* buffer, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    size_t length = size * count;
    // curl reads on while a socket has data, the next transfer's too, all in one call: a page's photos
    // held the turn for tens of milliseconds. The rest waits in curl for the next turn.
    if (transfer->held_ || (transfer->pausable_ && !transfer->resuming_ && NSRunLoop::mainRunLoop().turnIsLong())) {
        transfer->paused_ = true;
        // curl keeps these bytes and delivers them again after resume(), so nothing may be queued
        // from them here.
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->resuming_ = false;
    transfer->emitResponse();
    transfer->touch();
    auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    // Pieces that arrive between two deliveries go out as one, up to a size that delivering takes
    // moments: a photo read in one go, as one piece, was copied whole and grown again and again.
    if (!transfer->events_.empty()) {
        // Only the newest event can grow, which keeps the order. With 60000 bytes queued, 5000
        // more join them (65000), but 6000 more would pass 65536 and start a new event.
        if (auto* last = std::get_if<Data>(&transfer->events_.back()); last && last->bytes.size() + length <= kMostMergedBytes) {
            last->bytes.insert(last->bytes.end(), bytes, bytes + length);
            return length;
        }
    }
    transfer->push(Data{.bytes = NSData(bytes, bytes + length), .stored = nullptr});
    return length;
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    static_cast<CurlTransfer*>(self)->reportUploaded(uploaded);
    // A nonzero answer would abort the transfer.
    return 0;
}

// Receives one line at a time, for every answer in the transfer. Each status line clears the
// fields, so those of an interim answer or a followed redirect do not leak into the final
// response.
void CurlTransfer::header(std::string_view line) {
    touch();
    if (line.starts_with("HTTP/")) {
        size_t space = line.find(' ');
        status_ = 0;
        // "HTTP/1.1 404 Not Found" builds 4, 40, 404. Without a space the loop does not run and
        // the status stays 0.
        for (size_t i = space == std::string_view::npos ? line.size() : space + 1;
             i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
            status_ = status_ * 10 + (line[i] - '0');
        }
        fields_.clear();
        return;
    }
    if (responseEmitted_) return;   // trailers of a chunked body
    std::string_view text = trim(line);
    if (text.empty()) {
        bool interim = status_ >= 100 && status_ < 200;
        // A 304 without Location is reported at once, while a 302 with one waits.
        bool followed = status_ >= 300 && status_ < 400 &&
                        std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return sameText(f.first, "Location"); });
        // A followed redirect is not reported; should curl not follow it after all, the body or the
        // end of the transfer reports it.
        if (!interim && !followed) emitResponse();
        return;
    }
    // A line starting with a blank continues the previous field: "X: a" followed by "  b" gives "a
    // b".
    if ((line.front() == ' ' || line.front() == '\t') && !fields_.empty()) {
        fields_.back().second += " " + std::string(text);
        return;
    }
    // Splits at the first colon only, so the value of "X: 10:30" stays whole. Repeated names
    // remain separate entries.
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    fields_.emplace_back(std::string(trim(text.substr(0, colon))), std::string(trim(text.substr(colon + 1))));
}

// Turns curl's running total into steps: totals of 100, 100 and 250 report 100, nothing, then 150.
// A drop to 40 starts again and reports 40.
void CurlTransfer::reportUploaded(long long uploaded) {
    if (!sendsBody_ || responseEmitted_) return;
    if (uploaded < uploadReported_) uploadReported_ = 0;   // the body goes again to a redirect's target
    if (uploaded == uploadReported_) return;
    push(SentBody{uploaded - uploadReported_, uploaded, static_cast<long long>(request_.HTTPBody().size())});
    uploadReported_ = uploaded;
    touch();
}

void CurlTransfer::emitResponse() {
    if (responseEmitted_) return;
    // Whatever went out of the body before the answer is reported before it.
    curl_off_t uploaded = 0;
    if (curl_easy_getinfo(handle_, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK) reportUploaded(uploaded);
    // Set only after the upload report, because reportUploaded() does nothing once this is true.
    responseEmitted_ = true;
    char* effective = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective);
    std::optional<NSURL> url = effective ? NSURL::URLWithString(effective) : std::nullopt;
    // After redirects the response carries the final address. The fallback can be dereferenced
    // because open() refuses a request without a URL.
    push(Response{NSHTTPURLResponse(url ? *url : *request_.URL(), status_, fields_)});
}
