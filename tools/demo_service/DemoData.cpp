/*
 * Loads the demo's replies, goods, stores and device settings from a directory of JSON files and
 * answers lookups in them. Loading checks each record as it goes and stops at the first bad one,
 * with the reason in the error text and no data returned. The dates in the routes' replies are
 * shifted by the days between the day the data was written for and the day of the run. The goods
 * catalogue is turned into ready replies and indexes by id, store and bar code, so that the
 * lookups afterwards only read.
 */
#include "tools/demo_service/DemoData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace {

// On failure the error names the path and the result is empty; on success the error is left as it
// was.
std::optional<nlohmann::ordered_json> readJSON(const std::filesystem::path& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path.string() + " cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // test finds.
    auto parsed = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded()) {
        error = path.string() + " is not JSON";
        return std::nullopt;
    }
    return parsed;
}

// Letters, digits, "-", "_" and "." pass, but not a "." in front. That refuses "..", hidden files
// and, since "/" is not among them, any path into another folder.
bool plainFileName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

bool isText(const nlohmann::ordered_json& value) { return value.is_string() && !value.get<std::string>().empty(); }

bool digitsAt(std::string_view text, size_t from, size_t count) {
    // A range that runs past the end counts as no digits, so callers may ask without measuring the
    // text first.
    if (from + count > text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The caller must have checked the range with digitsAt: nothing here tests the length or the
// characters. "05" gives 5.
int numberAt(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The day a text of the form "yyyy-MM-dd" begins with, when it is a day of the calendar.
std::optional<std::chrono::sys_days> dayAtStart(std::string_view text) {
    // What follows the tenth character is not looked at, so callers that want a day alone test the
    // length themselves. The size test stands before text[4] and text[7] are read, so that a short
    // text is not read past its end.
    if (!digitsAt(text, 0, 4) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2) || text[7] != '-' || !digitsAt(text, 8, 2))
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year(numberAt(text, 0, 4)),
                                          std::chrono::month(static_cast<unsigned>(numberAt(text, 5, 2))),
                                          std::chrono::day(static_cast<unsigned>(numberAt(text, 8, 2)))};
    // The digits may still name no day: "2023-02-30" ends here.
    if (!day.ok()) return std::nullopt;
    return std::chrono::sys_days(day);
}

// Whether the text is a date the service writes: a day, alone or with its hour and minute, and
// perhaps its second.
bool isDateText(std::string_view text) {
    if (!dayAtStart(text)) return false;
    // dayAtStart has found at least ten characters, without which substr(10) would throw.
    const std::string_view time = text.substr(10);
    if (time.empty()) return true;
    // The rest is " HH:mm", six characters, or " HH:mm:ss", nine. Only the places of the digits
    // and marks count, as moveDates copies this part unchanged.
    const bool minutes = time.size() >= 6 && time[0] == ' ' && digitsAt(time, 1, 2) && time[3] == ':' && digitsAt(time, 4, 2);
    return minutes && (time.size() == 6 || (time.size() == 9 && time[6] == ':' && digitsAt(time, 7, 2)));
}

// Zero padding keeps the day at ten characters, so a moved text has the length and form of the old
// one.
std::string dayText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

// The calendar day in the local time zone, held as a plain count of days. Taking another such day
// from it gives whole days, whatever the hour or summer time. tm counts years from 1900 and months
// from 0, hence the additions.
std::chrono::sys_days localToday() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::sys_days(std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                                            std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                                            std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

// Every date text of the value moved by that many days, its time of day kept. A date of the year 9999
// is a record's "never", and stays; so does any date the move would carry out of four-digit years.
void moveDates(nlohmann::ordered_json& value, std::chrono::days by) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The whole text must be a date: one inside a sentence stays as it is.
        if (!isDateText(text)) return;
        const std::chrono::sys_days day = *dayAtStart(text), moved = day + by;
        const auto yearOf = [](std::chrono::sys_days d) { return static_cast<int>(std::chrono::year_month_day(d).year()); };
        // The new text is complete before it is assigned, which matters because "text" refers into
        // the value being replaced. Moved by 10 days, "2024-01-25 09:30" becomes "2024-02-04
        // 09:30".
        if (yearOf(day) < 9999 && yearOf(moved) >= 0 && yearOf(moved) <= 9999) value = dayText(moved) + text.substr(10);
    } else if (value.is_structured()) {
        // Goes down through lists and objects to any depth; of an object the values are moved,
        // never the keys.
        for (auto& item : value) moveDates(item, by);
    }
}

}  // namespace

std::optional<DemoData> DemoData::load(const std::string& directory, std::string& error, const std::string& today) {
    namespace fs = std::filesystem;
    DemoData data;
    data.directory_ = directory;
    const fs::path routesPath = fs::path(directory) / "routes.json";
    const auto routes = readJSON(routesPath, error);
    if (!routes) return std::nullopt;
    const auto& list = (*routes)["replies"];
    if (!routes->is_object() || !list.is_array()) {
        error = routesPath.string() + ": \"replies\" is not a list";
        return std::nullopt;
    }
    // Without a "day" in the routes file this stays 0 and the dates are left as written.
    std::chrono::days datesMoveBy{0};
    if (routes->contains("day")) {
        const auto& written = (*routes)["day"];
        // The length test is needed because dayAtStart would also take a day with something after
        // it.
        const auto writtenDay = written.is_string() && written.get<std::string>().size() == 10 ? dayAtStart(written.get<std::string>()) : std::nullopt;
        if (!writtenDay) {
            error = routesPath.string() + ": \"day\" is not a day written yyyy-MM-dd";
            return std::nullopt;
        }
        // An empty "today" means the local day of the run; a given one must be a day alone, which
        // lets a caller fix the outcome.
        const auto runDay = today.empty() ? std::optional(localToday()) : today.size() == 10 ? dayAtStart(today) : std::nullopt;
        if (!runDay) {
            error = "the day " + today + " is not a day written yyyy-MM-dd";
            return std::nullopt;
        }
        // Written for 2024-01-01 and run on 2024-01-11, the dates move by 10 days; a run before
        // the written day moves them back.
        datesMoveBy = *runDay - *writtenDay;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        // Replies are counted from 1 in error texts.
        const std::string where = routesPath.string() + ", reply " + std::to_string(i + 1);
        if (!entry.is_object() || !isText(entry["path"]) || entry["path"].get<std::string>().front() != '/') {
            error = where + ": no \"path\" beginning with /";
            return std::nullopt;
        }
        if (entry.contains("flag")) {
            if (!isText(entry["flag"])) {
                error = where + ": \"flag\" is not a text";
                return std::nullopt;
            }
            // A route whose flag is not set is dropped here, before the rest of its entry is
            // checked or its file read. Mistakes further on in it show only when the flag is set.
            if (!isFlagSet(entry["flag"].get<std::string>())) continue;
        }
        Route route;
        route.path = entry["path"].get<std::string>();
        if (entry.contains("parameters")) {
            if (!entry["parameters"].is_object()) {
                error = where + ": \"parameters\" is not an object";
                return std::nullopt;
            }
            for (const auto& [name, value] : entry["parameters"].items()) {
                // Values are compared with a request's as texts, so a parameter must be written
                // "1", not 1.
                if (!value.is_string()) {
                    error = where + ": the parameter " + name + " is not a text";
                    return std::nullopt;
                }
                route.parameters.emplace_back(name, value.get<std::string>());
            }
        }
        if (entry.contains("fault")) {
            // A new kind of fault must be added here and to the error text below, or loading
            // refuses it. A route with a fault still has to name a file.
            static const std::set<std::string> kFaults = {"server-error", "not-json", "cut-short", "reset"};
            if (!isText(entry["fault"]) || !kFaults.contains(entry["fault"].get<std::string>())) {
                error = where + ": \"fault\" is none of server-error, not-json, cut-short, reset";
                return std::nullopt;
            }
            route.fault = entry["fault"].get<std::string>();
        }
        // With both keys present "completions" wins and "file" is ignored. The choice also settles
        // the form the file must have: a list for completions, an object otherwise.
        route.completions = entry.contains("completions");
        const auto& file = route.completions ? entry["completions"] : entry["file"];
        if (!isText(file)) {
            error = where + ": neither \"file\" nor \"completions\" names a file";
            return std::nullopt;
        }
        route.file = file.get<std::string>();
        auto reply = readJSON(fs::path(directory) / route.file, error);
        if (!reply) return std::nullopt;
        if (route.completions ? !reply->is_array() : !reply->is_object()) {
            error = route.file + (route.completions ? " is not a list of search words" : " is not a JSON object");
            return std::nullopt;
        }
        route.reply = std::move(*reply);
        // Only the routes' replies are moved; the goods and device files keep their dates as
        // written.
        if (datesMoveBy.count() != 0) moveDates(route.reply, datesMoveBy);
        // The order of the file is kept, and routeFor relies on it.
        data.routes_.push_back(std::move(route));
    }
    const fs::path goodsPath = fs::path(directory) / "goods.json";
    // The file may be absent, leaving the demo without goods, but one that is there must load in
    // full.
    if (fs::exists(goodsPath) && !data.loadGoods(goodsPath.string(), error)) return std::nullopt;
    const fs::path devicePath = fs::path(directory) / "device.json";
    if (fs::exists(devicePath)) {
        auto device = readJSON(devicePath, error);
        if (!device) return std::nullopt;
        if (!device->is_object()) {
            error = devicePath.string() + " is not a JSON object";
            return std::nullopt;
        }
        data.deviceSettings_ = std::move(*device);
    }
    return data;
}

// Shops are gathered first, since each goods is joined to its shop as it is read. A bad goods or
// freight rule fails the load, while a merchant or store without a name is passed over.
bool DemoData::loadGoods(const std::string& path, std::string& error) {
    using Json = nlohmann::ordered_json;
    const auto catalogue = readJSON(path, error);
    if (!catalogue) return false;
    // A missing list counts as empty. A catalogue that is no object gives null for each, which the
    // test below refuses.
    const auto listOf = [&](const char* key) { return catalogue->is_object() ? catalogue->value(key, Json::array()) : Json(); };
    const Json merchants = listOf("merchants"), stores = listOf("stores"), goods = listOf("goods"), rules = listOf("freight");
    if (!merchants.is_array() || !stores.is_array() || !goods.is_array() || !rules.is_array()) {
        error = path + ": \"merchants\", \"stores\", \"goods\" and \"freight\" are not lists";
        return false;
    }
    std::map<std::string, Json> shops;   // a merchant's record by its id, a store's by its code
    for (const auto& merchant : merchants)
        if (merchant.is_object() && isText(merchant.value("merchant_name", Json()))) shops[textOf(merchant.value("merchant_id", Json()))] = merchant;
    for (const auto& store : stores) {
        // textOf lets a code be written as a number or a text: 7 and "7" are the same store.
        const std::string code = store.is_object() ? textOf(store.value("store_code", Json())) : std::string();
        if (code.empty() || !isText(store.value("shop_name", Json()))) continue;
        // The prefix keeps a store's code apart from a merchant's id in the one map: store 7 is
        // under "store 7", merchant 7 under "7".
        shops["store " + code] = store;
        stores_[code] = store;
    }
    for (const auto& rule : rules) {
        if (!rule.is_object() || !isText(rule.value("free_from", Json())) || !isText(rule.value("freight", Json()))) {
            error = path + ": a freight rule has no \"free_from\" or \"freight\" text";
            return false;
        }
    }
    freightRules_ = rules;
    for (const auto& entry : goods) {
        const std::string id = entry.is_object() ? textOf(entry.value("goods_id", Json())) : std::string();
        const std::string where = path + ", goods " + (id.empty() ? "without an id" : id);
        const Json skus = entry.is_object() ? entry.value("sku", Json()) : Json();
        // One specification without a code or price spoils the goods, and so does an empty list.
        // The code further down reads skus[0] on the strength of this.
        const bool priced = skus.is_array() && !skus.empty() && std::all_of(skus.begin(), skus.end(), [](const Json& sku) {
            return sku.is_object() && isText(sku.value("sku_code", Json())) && isText(sku.value("sale_price", Json()));
        });
        // The empty id is tested first, so "goods_id" is known to be there when its type is read.
        // That type test refuses an id written as a text, which textOf would have let through.
        if (id.empty() || !entry["goods_id"].is_number_integer() || !isText(entry.value("goods_name", Json())) || !priced) {
            error = where + ": no whole \"goods_id\", \"goods_name\" or \"sku\" with codes and prices";
            return false;
        }
        // Without this a second goods of the same id would replace the first reply, yet stay
        // listed in the stores of both.
        if (goodsDetails_.contains(id)) {
            error = where + ": the id is another goods' too";
            return false;
        }
        // A goods with a "store_code" belongs to that store, even if it names a merchant as well.
        const bool inStore = entry.contains("store_code");
        const auto shop = shops.find(inStore ? "store " + textOf(entry["store_code"]) : textOf(entry.value("merchant_id", Json())));
        // A shop passed over above for want of a name ends here too, once a goods refers to it.
        if (shop == shops.end()) {
            error = where + ": its shop is none of the merchants or stores";
            return false;
        }
        // Changes go to a copy: the entry still has the bar code that is indexed at the end, after
        // the record has lost it.
        Json record = entry;
        record.erase("merchant_id");
        record.erase("bar_code");
        // A store's goods gets an empty "merchant_info", a merchant's the merchant's record less
        // its telephone, which goes into "store_info" of the reply instead.
        Json merchant = inStore ? Json::object() : shop->second;
        merchant.erase("telephone");
        record["merchant_info"] = std::move(merchant);
        record["shop_name"] = shop->second.value(inStore ? "shop_name" : "merchant_name", Json(""));
        // A value written in the catalogue is kept; 0 only fills the gap.
        if (!record.contains("is_favorited")) record["is_favorited"] = 0;
        // A goods without a page of its own shows its selling point over its first picture.
        if (!record.contains("detail")) {
            const Json images = skus[0].value("images", Json::array());
            // An absent or empty selling point gives way to the goods' name, and a first
            // specification without pictures leaves the image out.
            const Json salepoint = record.value("salepoint", Json(""));
            record["detail"] = "<html><body style='margin:0'><p style='padding:0 10px'>" +
                               (isText(salepoint) ? salepoint : record["goods_name"]).get<std::string>() + "</p>" +
                               (images.is_array() && !images.empty() && images[0].is_string()
                                    ? "<img src='" + images[0].get<std::string>() + "' width='100%'>"
                                    : std::string()) +
                               "</body></html>";
        }
        // The record is moved from here and must not be used below; the lines that follow read the
        // entry and the shop.
        Json reply = {{"code", 200}, {"goods", std::move(record)}};
        const Json telephone = shop->second.value("telephone", Json());
        if (isText(telephone)) reply["store_info"] = {{"telephone", telephone}};
        goodsDetails_[id] = std::move(reply);
        // Ids are added in the catalogue's order, which is the order goodsOfStore gives them in.
        if (inStore) storeGoods_[textOf(entry["store_code"])].push_back(id);
        // If two goods have the same bar code, the later one is found by it.
        if (isText(entry.value("bar_code", Json()))) barCodes_[entry["bar_code"].get<std::string>()] = id;
    }
    return true;
}

// The whole reply, with its "code" and perhaps "store_info"; goods() gives the "goods" record
// inside it. The pointer leads into this object's own map and must not outlive it.
const nlohmann::ordered_json* DemoData::goodsDetail(const std::string& goodsId) const {
    const auto found = goodsDetails_.find(goodsId);
    return found != goodsDetails_.end() ? &found->second : nullptr;
}

const nlohmann::ordered_json* DemoData::goods(const std::string& goodsId) const {
    const auto* detail = goodsDetail(goodsId);
    // loadGoods puts "goods" into every reply it keeps, so the key is there.
    return detail ? &(*detail)["goods"] : nullptr;
}

// An unknown code gives an empty text, which cannot be mistaken for a goods, as loading refuses an
// empty id.
std::string DemoData::goodsWithBarCode(const std::string& code) const {
    const auto found = barCodes_.find(code);
    return found != barCodes_.end() ? found->second : std::string();
}

const nlohmann::ordered_json* DemoData::store(const std::string& storeCode) const {
    const auto found = stores_.find(storeCode);
    return found != stores_.end() ? &found->second : nullptr;
}

const std::vector<std::string>& DemoData::goodsOfStore(const std::string& storeCode) const {
    // The result is a reference, so an unknown store needs an empty list that outlives the call.
    static const std::vector<std::string> none;
    const auto found = storeGoods_.find(storeCode);
    return found != storeGoods_.end() ? found->second : none;
}

// Finds the merchant's page among the routes by asking routeFor as a request for its first page
// would, with an empty keyword. Null when no route answers that.
const nlohmann::ordered_json* DemoData::merchantHome(const std::string& merchantId) const {
    if (merchantId.empty()) return nullptr;
    for (const auto& route : routes_) {
        // The loop serves to learn the full path, whatever stands before this ending. The first
        // such path decides, and later ones are not tried.
        if (!route.path.ends_with("/plumora/merchant")) continue;
        const auto* home = routeFor(route.path, StandInParameters::parse("merchant_id=" + merchantId + "&page_index=0&keyword="));
        return home && home->reply.is_object() ? &home->reply : nullptr;
    }
    return nullptr;
}

// The variable holds flags joined by ",", and a word must match whole, spaces included: "a,b" sets
// b, "a, b" does not. It is read anew on each call.
bool DemoData::isFlagSet(const std::string& flag) {
    const char* flags = std::getenv("PLUMORA_DEMO_FLAGS");
    if (!flags || flag.empty()) return false;
    std::stringstream words(flags);
    for (std::string word; std::getline(words, word, ',');) {
        if (word == flag) return true;
    }
    return false;
}

// The first route that fits wins, so one with more parameters must stand before a more general one
// of the same path. A route without parameters fits any request to its path.
const DemoData::Route* DemoData::routeFor(const std::string& path, const StandInParameters& parameters) const {
    for (const auto& route : routes_) {
        if (route.path != path) continue;
        bool holds = true;
        for (const auto& [name, value] : route.parameters) {
            // Parameters the request has beyond the route's own do not matter.
            if (!parameters.contains(name) || parameters[name] != value) holds = false;
        }
        if (holds) return &route;
    }
    return nullptr;
}

std::optional<std::string> DemoData::fileIn(const std::string& folder, const std::string& name) const {
    if (!plainFileName(name)) return std::nullopt;
    const auto path = std::filesystem::path(directory_) / folder / name;
    std::error_code error;
    // symlink_status looks at the link itself, so a symbolic link is not a regular file and gives
    // nothing, wherever it leads. With the error code passed, a missing file gives nothing too,
    // rather than throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
    return path.string();
}

// Brings ids written as numbers or texts to one form for use as map keys. Anything else, such as
// 1.5 or null, gives an empty text, which callers take as no id.
std::string DemoData::textOf(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

std::string DemoData::replaced(std::string text, const std::string& old, const std::string& now) {
    // An empty text is found at every place, so the loop below would never end.
    if (old.empty()) return text;
    // The search goes on after the text put in, so a replacement that holds the old text is not
    // replaced again: "a" by "aa" turns "ba" into "baa".
    for (size_t at = text.find(old); at != std::string::npos; at = text.find(old, at + now.size())) text.replace(at, old.size(), now);
    return text;
}

// Asks what the route itself demands, not what a request sent: a route that leaves the parameter
// open does not hold it.
bool DemoData::Route::holds(const std::string& name, const std::string& value) const {
    return std::find(parameters.begin(), parameters.end(), std::pair(name, value)) != parameters.end();
}
