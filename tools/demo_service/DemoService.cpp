/*
 * Runs a local HTTP service that answers an app's requests from loaded demo data and from helpers
 * that remember what was done during the run. Starting it reads the data, builds the helpers,
 * listens and then writes the settings that point the app at the listening address. A request goes
 * through a fixed sequence of tests by path; the first that fits replies. Requests that change
 * something are shown to the helpers before a reply is built, and the helpers then adjust replies
 * taken from the data. JSON replies have their placeholders filled last. Requests that nothing
 * fits are kept in a list under a lock.
 */
#include "tools/demo_service/DemoService.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <openssl/evp.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSString.h"
#include "tools/demo_service/DemoQRPicture.h"
#include "tools/demo_service/DemoKeys.h"
#include "tools/demo_service/DemoTrackingPage.h"

namespace {

// The most suggestions one keyword gets; words of the list beyond the tenth match are not looked
// at.
constexpr size_t kMostCompletions = 10;
// Frames of shelf before each look at the label: the second and a half of appSettings, at 30
// frames a second.
constexpr size_t kShelfFrames = 45;
constexpr int kCameraGlances = 20;

// Every text of the value with each placeholder put in.
void putTexts(nlohmann::ordered_json& value, const std::vector<std::pair<std::string, std::string>>& placeholders) {
    if (value.is_string()) {
        // Most texts hold no placeholder; looking for the brace through a reference spares them
        // the copy and the replacing.
        if (value.get_ref<const std::string&>().find('{') == std::string::npos) return;
        std::string text = value.get<std::string>();
        // The placeholders go in one after the other, so a text put in by an earlier one is itself
        // searched for the later ones.
        for (const auto& [placeholder, put] : placeholders) text = DemoData::replaced(std::move(text), placeholder, put);
        value = std::move(text);
    } else if (value.is_structured()) {
        // Structured means array or object. For an object the loop visits the values, so a
        // placeholder in a key stays as it is.
        for (auto& item : value) putTexts(item, placeholders);
    }
}

// Writes the value on one line. Bytes that are not valid UTF-8 become the replacement character;
// with the library's default handler, dump would throw instead.
std::string json(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The service's own answer to a request it cannot serve: an envelope like every other reply.
StandInReply envelope(int code, const std::string& message, std::time_t now) {
    return StandInReply::json(json({{"code", code}, {"message", message}, {"timestamp", now}}));
}

// Goes by the last extension in any case, so "A.PNG" is image/png. A name with another extension,
// or none, is sent as plain bytes.
std::string contentTypeOf(const std::string& name) {
    const std::string extension = NSString::lowercaseString(std::filesystem::path(name).extension().string());
    if (extension == ".png") return "image/png";
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".html" || extension == ".htm") return "text/html; charset=utf-8";
    if (extension == ".json") return "application/json";
    return "application/octet-stream";
}

// MD5 of the text as 32 lower-case hexadecimal digits: the queueing service's digest.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty string means the digest could not be made; queueReply relies on this when it tests
    // the signature.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string();
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first, so the byte 10 is written "0a" and the text has
        // two digits for each byte.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

// Every byte but letters and digits as %XX: how the queueing service sends its replies.
std::string percentEncodedWhole(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned, because a negative char would give an index outside the hex table. A
    // space becomes %20, and a three-byte UTF-8 character becomes three %XX groups.
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// Refusals and replies to queueing requests alike leave through here, so the JSON is encoded as a
// whole exactly once.
StandInReply queueAnswer(const nlohmann::ordered_json& reply) {
    return StandInReply::text(percentEncodedWhole(json(reply)), "text/plain; charset=utf-8");
}

}  // namespace

DemoService::DemoService(Options options) : options_(std::move(options)) {}

DemoService::~DemoService() { stop(); }

std::string DemoService::settingsPath() const {
    return (std::filesystem::path(options_.dataDirectory) / kSettingsFileName).string();
}

bool DemoService::start(std::string& error) {
    if (standIn_) {
        error = "the demo service is already running";
        return false;
    }
    // The orders of the demo waiting for payment were placed as it starts, so that their time to pay
    // runs out as a person watches, whenever the demo is run.
    const std::time_t started = clock_.now();
    // Both texts and the limit given to the order states come from the one reading of the clock,
    // so the deadline shown and the one applied are the same second.
    placedAt_ = DemoClock::textOf(started);
    deadline_ = DemoClock::textOf(started + DemoOrders::kSecondsToPay);
    data_ = options_.data;
    // Data handed in with the options is shared and demoDirectory is not read for it; the
    // directory is still used for the camera pictures.
    if (!data_) {
        auto loaded = DemoData::load(options_.demoDirectory, error);
        if (!loaded) return false;
        data_ = std::make_shared<const DemoData>(std::move(*loaded));
    }
    // The helpers keep references, so the order matters: order states come before the taken
    // coupons, the store cart before the mall cart, and the orders after both order states and
    // coupons. Every start makes new helpers, so changes made in an earlier run are gone.
    orderStates_ = std::make_unique<DemoOrderStates>(*data_, clock_, started + DemoOrders::kSecondsToPay);
    goods_ = std::make_unique<DemoGoods>(*data_);
    malls_ = std::make_unique<DemoMalls>(*data_);
    addressSearch_ = std::make_unique<DemoAddressSearch>(*data_);
    takenCoupons_ = std::make_unique<DemoTakenCoupons>(*data_, *orderStates_);
    queueNumbers_ = std::make_unique<DemoQueueNumbers>(*data_);
    storePages_ = std::make_unique<DemoStorePages>(*data_);
    storeCart_ = std::make_unique<DemoStoreCart>(*data_);
    mallCart_ = std::make_unique<DemoMallCart>(*data_, *storeCart_);
    orders_ = std::make_unique<DemoOrders>(*data_, clock_, *orderStates_, *takenCoupons_);
    const auto keys = DemoKeys::loadOrMake(options_.dataDirectory, error);
    if (!keys) return false;

    // Held locally until it listens, so that a failure to start does not leave a member that makes
    // the service look as if it were running.
    auto standIn = std::make_unique<ServiceStandIn>(*keys);
    standIn->setKeepsRequests(false);
    standIn->setFallback([this](const StandInRequest& request) {
        StandInReply reply = answer(request);
        // The line carries method, path and status, as in "GET /wifi.html 200"; the query is left
        // out.
        if (log_) log_(request.method + " " + request.path + " " + std::to_string(reply.statusCode()));
        return reply;
    });
    try {
        standIn->start(options_.port);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Must come before the settings are written: baseURL(), port() and publicKeyHex() read this
    // member and give empty values or 0 without it.
    standIn_ = std::move(standIn);

    std::error_code failure;
    // Mode 0600 keeps the file, which holds the queueing secret, to its owner. If it cannot be
    // written, listening is undone, so true means both that the service listens and that the file
    // is there.
    if (!AtomicFile::write(settingsPath(), appSettings(), 0600, &failure)) {
        error = "the app's settings " + settingsPath() + " cannot be written: " + failure.message();
        stop();
        return false;
    }
    return true;
}

// Does nothing when not running, so the destructor may follow an earlier stop. The data, the
// helpers and the settings file stay; only a new start replaces them.
void DemoService::stop() {
    if (standIn_) standIn_->stop();
    standIn_.reset();
}

std::string DemoService::appSettings() const {
    const std::string base = baseURL();
    // The camera looks along a shelf for a second and a half, then glances at a goods' bar code label,
    // and again, so that a person who has scanned can open the scanner once more and reach its history
    // before the label comes round; after the last glance it stays on the label.
    const auto pictures = std::filesystem::absolute(std::filesystem::path(options_.demoDirectory) / "pictures");
    // The frame paths are absolute so that they hold whatever directory the app is run from.
    const std::string shelf = (pictures / "scan-shelf.png").string();
    const std::string label = (pictures / "scan-code.png").string();
    std::vector<std::string> cameraFrames;
    // Each round adds 45 shelf frames and one label, 46 in all; 20 rounds make a list of 920 paths
    // that ends on the label.
    for (int glance = 0; glance < kCameraGlances; ++glance) {
        cameraFrames.insert(cameraFrames.end(), kShelfFrames, shelf);
        cameraFrames.push_back(label);
    }
    nlohmann::ordered_json settings = {
        {"service_base_url", base + kVersionPath},
        {"server_public_key", publicKeyHex()},
        {"service_hosts", {"127.0.0.1:" + std::to_string(port())}},
        {"web_site_base_url", base},
        {"mobile_site_base_url", base},
        {"avatar_upload_url", base + "/upload/image"},
        {"asset_base_url", base},
        {"image_recognition_base_url", base},
        {"wifi_portal_base_url", base},
        {"queue_service_base_url", base + kQueuePath},
        {"queue_service_token", kQueueToken},
        {"queue_service_secret", kQueueSecret},
        {"customer_service_base_url", base},
        {"wechat_open_api_base_url", base + "/wechat"},
        {"weibo_open_api_base_url", base + "/weibo"},
        {"film_service_host", "127.0.0.1"},
    };
    // Where the phone is and what its geocoder knows; the service's own addresses keep the last word.
    if (data_) {
        for (const auto& [key, value] : data_->deviceSettings().items())
            if (!settings.contains(key)) settings[key] = value;
    }
    // Set after the device settings were merged, so it replaces any frames they may bring.
    settings["camera_frames"] = cameraFrames;
    return settings.dump(2) + "\n";
}

// The order of the tests decides which reply a path gets. Before start the helpers and the data
// are null, and each use is guarded, so such a request ends as not found.
StandInReply DemoService::answer(const StandInRequest& request) const {
    if (!request.sealError.empty()) return envelope(400, "The request could not be opened", clock_.now());
    const std::string& path = request.path;
    // The number is the length of the prefix: "/pictures/a.png" leaves "a.png". The same holds for
    // the 7 of "/pages/" below.
    if (path.starts_with("/pictures/")) return fileReply("pictures", path.substr(10));
    if (path.starts_with("/pages/")) return fileReply("pages", path.substr(7));
    if (path == "/bbc/app.html") {
        const std::string merchant = request.queryParameters["storeId"];
        // A shop the demo knows nothing of is no shop with an empty page: the page says so.
        if (!data_ || !data_->merchantHome(merchant)) {
            // Noted with its storeId, as the path alone would not tell which shop is lacking.
            noteUnanswered(request.method + " " + request.path + "?storeId=" + merchant);
            return StandInReply::text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body><p>" +
                                          std::string(DemoData::kNoDataMessage) + "</p></body></html>\n",
                                      "text/html; charset=utf-8", 404);
        }
        // A shop that has not written a page of its own shows the mall's page for one.
        const std::string own = "merchant-" + merchant + ".html";
        // For storeId 12 this looks for merchant-12.html, and only when the demo has no such file
        // does it take merchant.html.
        return fileReply("pages", data_->fileIn("pages", own) ? own : "merchant.html");
    }
    if (path == "/wifi.html") return fileReply("pages", "wifi.html");
    for (const auto& [pagePath, page] : kServicePages)
        if (path == std::string(kVersionPath) + pagePath) return fileReply("pages", page);
    // The asset server's QR pictures of coupon codes: the path of the picture, then the picture.
    if (path == "/qrcode" && request.method == "GET") {
        const std::string content = request.queryParameters["content"];
        // With no content the request is not answered here and goes on through the tests below.
        if (!content.empty()) return StandInReply::text(DemoQRPicture::pathFor(content), "text/plain; charset=utf-8");
    }
    if (path.starts_with(DemoQRPicture::kFolder)) {
        if (const auto png = DemoQRPicture::pngForPath(path))
            return StandInReply::bytes(*png, "image/png").withHeader("Cache-Control", "max-age=86400");
    }
    // Has to come before the parameters are chosen, as queueing requests carry their fields in a
    // form body and have a signature of their own.
    if (path.starts_with(kQueuePath)) return queueReply(request);
    if (path == std::string(kVersionPath) + DemoTrackingPage::kPath) return trackingPage(request);

    // A sealed request is read from its opened parameters alone; its query is not looked at.
    const StandInParameters& parameters = request.sealed ? request.parameters : request.queryParameters;
    const std::string person = DemoCartsOfPeople::personOf(request, parameters);
    // The helpers hear of the request before any reply is made, so that a reply to the request
    // that changes something can already show the change.
    if (takenCoupons_) takenCoupons_->requestArrived(path, parameters);
    if (storeCart_) storeCart_->requestArrived(person, path, parameters);
    if (mallCart_) mallCart_->requestArrived(person, path, parameters);
    if (const auto refused = orderStates_ ? orderStates_->requestArrived(path, parameters) : std::nullopt)
        return finishedReply(*refused);
    if (auto own = orders_ ? orders_->answer(path, parameters) : std::nullopt) {
        // An order placed takes its goods out of the carts, and its reply counts them; a refused one
        // leaves the carts as they were.
        if (path.ends_with(DemoOrders::kAddPath) && own->value("code", nlohmann::ordered_json()) == 200) {
            if (storeCart_) storeCart_->ordered(person, parameters["goods_code"]);
            if (mallCart_) mallCart_->ordered(person, parameters["goods_code"]);
        }
        if (storeCart_) storeCart_->applyTo(person, path, parameters, *own);
        if (mallCart_) mallCart_->applyTo(person, path, parameters, *own);
        if (orderStates_) orderStates_->applyTo(path, parameters, *own);
        return finishedReply(std::move(*own));
    }
    if (auto own = storeCart_ ? storeCart_->answer(path, parameters) : std::nullopt) {
        // A store's settlement offers the member's coupons and is remembered for the order, as every other.
        if (takenCoupons_) takenCoupons_->applyTo(path, parameters, *own);
        if (orders_) orders_->applyTo(path, parameters, *own);
        return finishedReply(std::move(*own));
    }
    // These helpers come before the routes, so a route of the same path is used only when none of
    // them answers.
    if (const auto own = goods_ ? goods_->answer(path, parameters) : std::nullopt) return finishedReply(*own);
    if (const auto own = malls_ ? malls_->answer(path, parameters) : std::nullopt) return finishedReply(*own);
    if (const auto own = addressSearch_ ? addressSearch_->answer(path) : std::nullopt) return finishedReply(*own);
    if (const auto own = takenCoupons_ ? takenCoupons_->answer(path, parameters) : std::nullopt) return finishedReply(*own);
    if (const auto* route = data_ ? data_->routeFor(path, parameters) : nullptr) {
        if (route->fault == "server-error")
            return StandInReply::text("<html><body><h1>500 Internal Server Error</h1></body></html>\n",
                                      "text/html; charset=utf-8", 500);
        if (route->fault == "not-json")
            return StandInReply::text("<html><body>服务器繁忙，请稍后再试</body></html>\n", "text/html; charset=utf-8");
        if (route->fault == "reset") return StandInReply::closeConnection();
        // The whole reply is made first, with everything the helpers do to it, and then cut.
        if (route->fault == "cut-short") return routeReply(*route, parameters, person).cutShort();
        // A route whose fault is none of those named above is answered like one without a fault.
        return routeReply(*route, parameters, person);
    }
    noteUnanswered(request.method + " " + request.path);
    // The added slash keeps a path such as "/v2.10/x" from counting as one of the service's.
    // Service paths get the JSON envelope; others get a plain 404.
    if (path.starts_with(std::string(kVersionPath) + "/")) return envelope(404, DemoData::kNoDataMessage, clock_.now());
    return StandInReply::text("not found\n", "text/plain; charset=utf-8", 404);
}

// Made anew for each reply, because the address depends on the port in use.
// "{service}/pictures/a.png" becomes the base address followed by "/pictures/a.png".
std::vector<std::pair<std::string, std::string>> DemoService::placeholders() const {
    return {{"{service}", baseURL()}, {"{placed}", placedAt_}, {"{deadline}", deadline_}};
}

// Replies are made on the service's threads, so the list is changed under its lock. A request made
// twice is listed twice.
void DemoService::noteUnanswered(std::string what) const {
    std::lock_guard lock(unansweredMutex_);
    unanswered_.push_back(std::move(what));
}

std::vector<std::string> DemoService::unanswered() const {
    // The lock is held while the list is copied, so the caller's copy does not change as requests
    // go on arriving.
    std::lock_guard lock(unansweredMutex_);
    return unanswered_;
}

StandInReply DemoService::routeReply(const DemoData::Route& route, const StandInParameters& parameters,
                                     const std::string& person) const {
    nlohmann::ordered_json reply;
    // For such a route the reply in the data is a list of words to search, not a reply to send.
    if (route.completions) {
        const std::string keyword = NSString::lowercaseString(parameters["keyword"]);
        nlohmann::ordered_json matches = nlohmann::ordered_json::array();
        for (const auto& word : route.reply) {
            if (matches.size() >= kMostCompletions) break;
            if (!word.is_object() || !word["word"].is_string()) continue;
            // The keyword may stand anywhere in the word and in any case: "MI" finds "Almond
            // milk". An empty keyword finds nothing rather than everything.
            if (!keyword.empty() && NSString::lowercaseString(word["word"].get<std::string>()).find(keyword) != std::string::npos)
                matches.push_back(word);
        }
        reply = {{"code", 200}, {"matches", std::move(matches)}};
    } else {
        // A copy, since the route belongs to data that is shared and read-only; what the helpers
        // change is for this request alone.
        reply = route.reply;
        // A person signed out who signs in brings the cart filled meanwhile.
        if (const std::string member = DemoCartsOfPeople::memberSignedInBy(reply);
            !member.empty() && DemoCartsOfPeople::isGuest(person)) {
            // Done before the carts are applied below, so that they work from carts already handed
            // over.
            if (storeCart_) storeCart_->signedIn(person, member);
            if (mallCart_) mallCart_->signedIn(person, member);
        }
        if (storePages_) storePages_->applyTo(route.path, parameters, reply);
        if (storeCart_) storeCart_->applyTo(person, route.path, parameters, reply);
        if (mallCart_) mallCart_->applyTo(person, route.path, parameters, reply);
        if (goods_) goods_->applyTo(route.path, parameters, reply);
        // After the carts and the goods, whose coupons it reads as taken, and before the orders, which
        // remember the coupons a parcel was settled with.
        if (takenCoupons_) takenCoupons_->applyTo(route.path, parameters, reply);
        if (orders_) orders_->applyTo(route.path, parameters, reply);
        if (orderStates_) orderStates_->applyTo(route.path, parameters, reply);
    }
    return finishedReply(std::move(reply));
}

StandInReply DemoService::finishedReply(nlohmann::ordered_json reply) const {
    putTexts(reply, placeholders());
    // A time stamp in the data is kept. The reply has to be an object or null, as the library
    // throws when a key is set on an array or a text.
    if (!reply.contains("timestamp")) reply["timestamp"] = clock_.now();
    return StandInReply::json(json(reply));
}

StandInReply DemoService::queueReply(const StandInRequest& request) const {
    const StandInParameters fields = StandInParameters::parse(request.body);
    // The digest is taken over the text of "t" followed directly by the secret and compared as
    // lower-case digits. An empty "sn" is refused separately, because md5Hex returns an empty
    // string on failure and the two would then be equal.
    if (request.method != "POST" || fields["token"] != kQueueToken ||
        md5Hex(fields["t"] + kQueueSecret) != fields["sn"] || fields["sn"].empty())
        return queueAnswer({{"errno", 403}, {"errmsg", "The signature does not match"}});
    // Comes before the answer, so that a give-back is remembered by the time applyTo marks the
    // records of this same request's reply.
    if (queueNumbers_) queueNumbers_->requestArrived(request.path, fields);
    if (auto own = queueNumbers_ ? queueNumbers_->answer(request.path, fields) : std::nullopt) {
        putTexts(*own, placeholders());
        return queueAnswer(*own);
    }
    const auto* route = data_ ? data_->routeFor(request.path, fields) : nullptr;
    if (!route) {
        noteUnanswered(request.method + " " + request.path);
        // Uses the queueing service's errno and errmsg, not the code and message of the envelope.
        return queueAnswer({{"errno", 404}, {"errmsg", DemoData::kNoDataMessage}});
    }
    nlohmann::ordered_json reply = route->reply;
    if (queueNumbers_) queueNumbers_->applyTo(request.path, reply);
    // Placeholders are put in here directly, not through finishedReply, so no time stamp is added.
    putTexts(reply, placeholders());
    return queueAnswer(reply);
}

std::optional<std::string> DemoService::fileText(const std::string& folder, const std::string& name) const {
    const auto path = data_ ? data_->fileIn(folder, name) : std::nullopt;
    // Without a path this opens the empty name, which fails; the next line treats a name not found
    // and a file that cannot be opened alike. An empty file is still found and gives an empty
    // text.
    std::ifstream file(path.value_or(""), std::ios::binary);
    if (!path || !file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

StandInReply DemoService::fileReply(const std::string& folder, const std::string& name) const {
    const auto bytes = fileText(folder, name);
    if (!bytes) {
        // Noted under the demo's folder and file, whatever path was asked: a missing page for
        // "/v2.1/aboutus.html" reads "GET /pages/about-us.html".
        noteUnanswered("GET /" + folder + "/" + name);
        return StandInReply::text("not found\n", "text/plain; charset=utf-8", 404);
    }
    const std::string type = contentTypeOf(name);
    // HTML gets this run's address put in and carries no caching header. Other files go out byte
    // for byte and may be cached for 86400 seconds, one day.
    if (type.starts_with("text/html")) return StandInReply::text(DemoData::replaced(*bytes, "{service}", baseURL()), type);
    return StandInReply::bytes(*bytes, type).withHeader("Cache-Control", "max-age=86400");
}

StandInReply DemoService::trackingPage(const StandInRequest& request) const {
    // Made from the order's detail as the service answers it now, so that the page agrees with it.
    const StandInParameters& parameters = request.queryParameters;
    const std::string detailPath = std::string(kVersionPath) + DemoOrders::kDetailPath;
    auto detail = orders_ ? orders_->answer(detailPath, parameters) : std::nullopt;
    // Looked up only when the orders have no answer of their own, so an order placed during the
    // run comes before one in the data.
    if (const auto* route = !detail && data_ ? data_->routeFor(detailPath, parameters) : nullptr) detail = route->reply;
    // Applied to either kind of detail, so a change of state during the run reaches the page too.
    if (detail && orderStates_) orderStates_->applyTo(detailPath, parameters, *detail);
    if (detail) putTexts(*detail, placeholders());
    const auto page = fileText("pages", DemoTrackingPage::kPageName);
    // The object test has to come before value(), which throws on anything else. An absent "order"
    // reads as null and ends as not found, like a missing page template.
    if (!detail || !detail->is_object() || !detail->value("order", nlohmann::ordered_json()).is_object() || !page) {
        noteUnanswered(request.method + " " + request.path);
        return StandInReply::text("not found\n", "text/plain; charset=utf-8", 404);
    }
    return StandInReply::text(DemoTrackingPage::html(*page, (*detail)["order"]), "text/html; charset=utf-8");
}
