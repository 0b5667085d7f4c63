#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/service_stand_in/StandInParameters.h"

// The demo service's data: the folder demo/ of the repository, read whole at start so that a mistake
// in it shows at once, named by its file.
//
//   routes.json     {"day": "yyyy-MM-dd", "replies": [ROUTE, ...]}, tried in order; a ROUTE is
//                     {"path": "/v2.1/app_init", "file": "replies/start-configuration.json"}
//                   optionally with "parameters": {"position": "APP_INDEX"}, values the request's
//                   parameters must hold; with "completions" instead of "file", a list of search words
//                   ([{"word": "...", "count": N}, ...]) from which the words holding the keyword answer.
//                   A ROUTE with "flag": "gift" serves only while that word is among the comma-separated
//                   flags of the environment variable PLUMORA_DEMO_FLAGS (demos that change the start).
//                   "day", optional, is the day the replies were written for: every text of a reply
//                   that is a date ("yyyy-MM-dd", alone or followed by " HH:mm" or " HH:mm:ss") is
//                   moved by the days from it to the day the data is read, so that the demo's coupons
//                   are valid, and its orders and messages recent, whenever it runs; a date of the
//                   year 9999 (a "never") and one the move would carry out of four-digit years stay
//                   as written
//   replies/        the replies, JSON as the service sends them; "{service}" in any text stands for the
//                   service's own address (pictures, pages and links point back at it), "{placed}" the
//                   time the service started as "yyyy-MM-dd HH:mm:ss" in local time (when the orders
//                   waiting for payment were placed) and "{deadline}" half an hour after it (their
//                   payment deadline)
//   goods.json      optional: the goods the demo sells, each answered as itself by "goods/detail":
//                   {"merchants": [{"merchant_id", "merchant_name", ...}], "stores": [{"store_code",
//                   "shop_name", "telephone"}], "goods": [GOODS, ...], "freight": [RULE, ...]}; a store's
//                   goods are its shelves in quick delivery, and a store without any has none. A GOODS
//                   is the "goods" record of its detail reply ({"goods_id", "goods_name", "source",
//                   "sku": [{"sku_code", "sale_price", ...}], ...}) with the "merchant_id" of its shop or
//                   the "store_code" of its quick-delivery store, and optionally the "bar_code" a scan
//                   finds it by; a RULE says when a parcel ships free ({"source", "free_from",
//                   "freight"}, the first whose "source", when it has one, is the goods')
//   device.json     optional: the surroundings of the phone the app runs on, settings handed to the app
//                   with the service's own ({"device_location": {"latitude", "longitude"}, "geocoder_places":
//                   [{"latitude", "longitude", "address": {...}}, ...]}); the keys must be settings of the app
//   pictures/       pictures served under /pictures/NAME (drawn by scripts/draw-demo-pictures)
//   pages/          web pages served under /pages/NAME
class DemoData {
public:
    // What the service says of a request it has no data for.
    static constexpr const char* kNoDataMessage = "The demo has no data for this";
    // A number of a record as text, whether the record holds it as a number or as text.
    static std::string textOf(const nlohmann::ordered_json& value);
    // The text with every `old` in it made `now`.
    static std::string replaced(std::string text, const std::string& old, const std::string& now);

    struct Route {
        std::string path;
        std::vector<std::pair<std::string, std::string>> parameters;
        std::string file;          // as routes.json names it, for the log
        nlohmann::ordered_json reply;      // the reply; the search words for completions
        bool completions = false;
        // How the answer goes wrong, for showing a screen's failure: "server-error" (500 with a page),
        // "not-json" (a page for the JSON), "cut-short" (the file's reply, half sent) or "reset" (the
        // connection closed unanswered); empty for the file's reply as it stands.
        std::string fault;

        // Whether the route asks the request for that value of the parameter.
        bool holds(const std::string& name, const std::string& value) const;
    };

    // Nothing, with error naming the file and what is wrong, when the data cannot be used. Its dates
    // move to lie around `today` ("yyyy-MM-dd"; empty for the local date now).
    static std::optional<DemoData> load(const std::string& directory, std::string& error, const std::string& today = {});
    // Whether the flag is among the comma-separated words of PLUMORA_DEMO_FLAGS.
    static bool isFlagSet(const std::string& flag);

    // The first route for the path whose parameters the request holds; null when none.
    const Route* routeFor(const std::string& path, const StandInParameters& parameters) const;
    // The path of the file NAME in a folder of the data ("pictures", "pages"), or nothing when there
    // is no such regular file or the name is not a plain file name (letters, digits, '-', '_', '.', not
    // beginning with '.'), so that no request reaches outside the folder.
    std::optional<std::string> fileIn(const std::string& folder, const std::string& name) const;

    const std::string& directory() const { return directory_; }
    // The detail reply of a goods of goods.json ({"code": 200, "goods": {...}, "store_info": {...}}), its
    // shop's record as "merchant_info" and the shop's name as "shop_name"; null when the demo sells no
    // goods of that id.
    const nlohmann::ordered_json* goodsDetail(const std::string& goodsId) const;
    // The "goods" record of that detail; null when there is none.
    const nlohmann::ordered_json* goods(const std::string& goodsId) const;
    // The id of the goods whose bar code that is; empty when none.
    std::string goodsWithBarCode(const std::string& code) const;
    // The freight rules of goods.json, in order; an empty list without any.
    const nlohmann::ordered_json& freightRules() const { return freightRules_; }
    // The record of a quick-delivery store of goods.json ({"store_code", "shop_name", "telephone"}); null
    // when the demo has no shelves for that store.
    const nlohmann::ordered_json* store(const std::string& storeCode) const;
    // The ids of the goods a store of goods.json sells, in the catalogue's order: its shelves.
    const std::vector<std::string>& goodsOfStore(const std::string& storeCode) const;
    // The reply of a merchant's home page (the "merchant" request of its id, first page, as the app
    // opens it): its name, the coupons it offers and its goods; null when the demo has none.
    const nlohmann::ordered_json* merchantHome(const std::string& merchantId) const;

    // The settings of device.json; an empty object without one.
    const nlohmann::ordered_json& deviceSettings() const { return deviceSettings_; }
    const std::vector<Route>& routes() const { return routes_; }

private:
    bool loadGoods(const std::string& path, std::string& error);

    std::string directory_;
    std::vector<Route> routes_;
    nlohmann::ordered_json deviceSettings_ = nlohmann::ordered_json::object();
    std::map<std::string, nlohmann::ordered_json> goodsDetails_;   // by goods id
    std::map<std::string, std::string> barCodes_;                   // goods id by bar code
    std::map<std::string, nlohmann::ordered_json> stores_;          // by store code
    std::map<std::string, std::vector<std::string>> storeGoods_;    // goods ids by store code
    nlohmann::ordered_json freightRules_ = nlohmann::ordered_json::array();
};
