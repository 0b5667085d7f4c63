#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "app/PageManager.h"
#include "common/MoneyAmount.h"
#include "home/ImageTextModuleView_iPhone.h"
#include "home/ModuleLink.h"
#include "home/ModuleView_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/UIImage.h"
#include "service/BaseModel.h"
#include "tests/coupons/QRCodeReading.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoData.h"
#include "tools/demo_service/DemoKeys.h"
#include "tools/demo_service/DemoService.h"
#include "tools/service_stand_in/ServiceStandIn.h"
#include "tools/service_stand_in/StandInCrypto.h"

namespace {

// Whether the text holds a Chinese character or a full-width sign.
bool holdsChinese(const std::string& text) {
    for (const char16_t unit : NSString::utf16(text))
        if ((unit >= 0x3000 && unit <= 0x9FFF) || (unit >= 0xFF00 && unit <= 0xFFEF)) return true;
    return false;
}

// The text gzipped, as a client that compresses its request bodies sends them.
std::string gzipped(const std::string& text) {
    std::string packed;
    httplib::detail::gzip_compressor compressor;
    compressor.compress(text.data(), text.size(), true, [&](const char* data, size_t size) {
        packed.append(data, size);
        return true;
    });
    return packed;
}

// What comes back to a request written by hand on a connection of its own: the head, then as much of
// the body as the service takes (a service that has answered and closed takes no more). The status
// of the answer, 0 without one, and its body.
struct RawAnswer {
    int status = 0;
    std::string body;
};
RawAnswer rawRequest(int port, const std::string& head, const std::string& body) {
    RawAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return answer;
    // Only so that a service that neither reads nor answers cannot hang the test.
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = head + body;
        for (size_t sent = 0; sent < request.size();) {
            const ssize_t wrote = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) break;
            sent += static_cast<size_t>(wrote);
        }
        std::string received;
        char buffer[4096];
        for (ssize_t read = 0; (read = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<size_t>(read));
        if (received.starts_with("HTTP/1.1 ") && received.size() >= 12) answer.status = std::stoi(received.substr(9, 3));
        if (const size_t end = received.find("\r\n\r\n"); end != std::string::npos) answer.body = received.substr(end + 4);
    }
    ::close(fd);
    return answer;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The demo service over a data folder of its own, and a client of it that sends what the app sends.
class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start(error)) << error; }

    DemoService::Options options() const { return {PLUMORA_DEMO_DIRECTORY, dataDirectory, 0}; }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", service.port());
        c.set_read_timeout(5, 0);   // the service never keeps a request waiting
        return c;
    }
    // A sealed service request, as the app posts it.
    httplib::Result post(const std::string& path, const std::string& parameterText) const {
        const auto sealed = StandInCrypto::seal(parameterText, service.publicKeyHex());
        const httplib::Headers headers = {{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}};
        return client().Post(path, headers, sealed.body, "");
    }
    Value reply(const std::string& path, const std::string& parameterText) const {
        const auto result = post(path, parameterText);
        if (!result || result->status != 200) return Value();
        return KZLibraries::jsonObject(result->body);
    }

    TestHome home;
    std::string dataDirectory = home.path() + "/demo-service";
    DemoService service{options()};
    std::string error;
};

TEST_F(DemoServiceTest, KeepsItsKeyPairInItsDataFolderAndHandsThePublicHalfToTheAppsSettings) {
    const std::string keyFile = dataDirectory + "/" + DemoKeys::kFileName;
    struct stat info {};
    ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the secret half is its owner's alone";

    const Value settings = KZLibraries::jsonObject(readFile(service.settingsPath()));
    EXPECT_EQ(settings["service_base_url"].stringValue(), service.baseURL() + "/v2.1");
    EXPECT_EQ(settings["server_public_key"].stringValue(), service.publicKeyHex());
    for (const char* outside : {"web_site_base_url", "mobile_site_base_url", "asset_base_url", "image_recognition_base_url",
                                "wifi_portal_base_url", "customer_service_base_url", "avatar_upload_url",
                                "queue_service_base_url"}) {
        EXPECT_EQ(settings[outside].stringValue().rfind(service.baseURL(), 0), 0u) << outside << " leads elsewhere";
    }
    // Every address the app sends requests to, as its built-in settings name them, leads to the demo
    // service: a demo reaches nothing outside.
    const Value builtIn = KZLibraries::jsonObject(
        readFile(std::filesystem::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "resources" / "settings.json"));
    ASSERT_TRUE(builtIn.isDictionary());
    for (const std::string& name : builtIn.allKeys()) {
        if (!name.ends_with("_url") || !builtIn[name].stringValue().starts_with("http")) continue;
        EXPECT_EQ(settings[name].stringValue().rfind(service.baseURL(), 0), 0u) << name << " leads elsewhere";
    }

    const std::string publicKey = service.publicKeyHex();
    service.stop();
    DemoService again(options());
    ASSERT_TRUE(again.start(error)) << error;
    EXPECT_EQ(again.publicKeyHex(), publicKey) << "a second start keeps the pair";
}

TEST_F(DemoServiceTest, ADamagedKeyIsNeverReplaced) {
    service.stop();
    const std::string keyFile = dataDirectory + "/" + DemoKeys::kFileName;
    std::ofstream(keyFile) << "not a key\n";
    DemoService damaged(options());
    EXPECT_FALSE(damaged.start(error));
    EXPECT_NE(error.find(keyFile), std::string::npos) << error;
    EXPECT_EQ(readFile(keyFile), "not a key\n");
}

TEST_F(DemoServiceTest, OpensSealedRequestsAndAnswersTheHomePageWithAModuleOfEveryType) {
    const Value page = reply("/v2.1/wap/page/fetch", "position=APP_INDEX");
    ASSERT_EQ(page["code"].integerValue(), 200);
    EXPECT_GT(page["timestamp"].doubleValue(), 1000000);
    const Value modules = page["pageinfo"]["modules"];
    ASSERT_TRUE(modules.isArray());
    std::set<NSInteger> codes;
    for (NSUInteger i = 0; i < modules.count(); ++i) codes.insert(ModuleView_iPhone::moduleTypeForData(modules[i]));
    for (NSInteger code = 1001; code <= 1013; ++code) EXPECT_TRUE(codes.count(code)) << "no module of code " << code;
    for (NSInteger code = 5000; code <= 5003; ++code) EXPECT_TRUE(codes.count(code)) << "no module of code " << code;
    EXPECT_FALSE(codes.count(0)) << "every module is one the page shows";

    const std::string banner = modules[0]["data"]["data"][0]["pic_url"].stringValue();
    EXPECT_EQ(banner, service.baseURL() + "/pictures/home-banner-1.png") << "addresses point back at the service";

    const Value store = reply("/v2.1/wap/page/fetch", "position=APP_DJ&mall_id=2002");
    EXPECT_EQ(store["code"].integerValue(), 200) << "the quick-delivery store's page has a route of its own";
    EXPECT_EQ(store["pageinfo"]["tavio"]["status"].integerValue(), 1);
    EXPECT_EQ(reply("/v2.1/wap/page/fetch", "position=APP_DJ")["pageinfo"]["tavio"]["status"].integerValue(), 0)
        << "without a store, no store delivers";
    EXPECT_EQ(reply("/v2.1/wap/page/fetch", "position=APP_NONE")["code"].integerValue(), 404)
        << "a position without data";
}

// A picture's "type" is the record behind "type=": each of its pairs reaches the router whole, so a tap
// opens the screen it names; "link" pages are pages the service serves.
TEST_F(DemoServiceTest, EveryPictureOfTheHomePageOpensWhatItNames) {
    const Value modules = reply("/v2.1/wap/page/fetch", "position=APP_INDEX")["pageinfo"]["modules"];
    ASSERT_TRUE(modules.isArray());
    const std::set<std::string> opened = {"link", "category", "theme", "good", "merchant", "interface", "store"};
    size_t links = 0, pages = 0;
    for (NSUInteger m = 0; m < modules.count(); ++m) {
        const Value pictures = ImageTextModuleView_iPhone::pictureListForData(modules[m]);
        for (NSUInteger p = 0; pictures.isArray() && p < pictures.count(); ++p) {
            const Value picture = pictures[p];
            const std::string record = picture["type"].stringValue();
            if (record.empty()) continue;
            ++links;
            const std::string where = modules[m]["type"].stringValue() + " picture " + std::to_string(p) + ": " + record;
            const Value info =
                PageManager::sharedManager()->specialLinkInfoWithLink(ModuleLink::URLForLink(ModuleLink::linkForPicture(picture)));
            ASSERT_TRUE(info.isDictionary()) << where;
            EXPECT_TRUE(opened.count(info["type"].stringValue())) << where << " opens " << info.description();
            EXPECT_EQ(info.count(), NSString::componentsSeparatedByString(record, "&").size()) << where << " lost a pair";
            if (info["type"].stringValue() != "link") continue;
            const std::string content = info["content"].stringValue();
            ASSERT_EQ(content.rfind(service.baseURL() + "/pages/", 0), 0u) << where;
            const auto page = client().Get(content.substr(service.baseURL().size()));
            EXPECT_TRUE(page && page->status == 200) << where;
            ++pages;
        }
    }
    EXPECT_GT(links, 50u);
    EXPECT_GT(pages, 5u);
}

TEST_F(DemoServiceTest, AnswersWhatItHasNoDataForAtOnceWithItsOwnEnvelope) {
    const Value unknown = reply("/v2.1/plumora/coupon/list", "page_index=1");
    EXPECT_EQ(unknown["code"].integerValue(), 404);
    EXPECT_FALSE(unknown["message"].stringValue().empty());
    EXPECT_FALSE(holdsChinese(unknown["message"].stringValue())) << "the demo's own words read as the app's English";
    EXPECT_EQ(KZLibraries::jsonObject(client().Post("/v2.1/plumora/order/list", "", "")->body)["code"].integerValue(), 404)
        << "a request without parameters is unsealed";

    const auto sealed = StandInCrypto::seal("a=1", StandInCrypto::toHex(StandInCrypto::makeKeyPair().publicKey));
    const auto wrongKey = client().Post("/v2.1/app_init", {{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}},
                                        sealed.body, "");
    ASSERT_TRUE(wrongKey);
    EXPECT_EQ(KZLibraries::jsonObject(wrongKey->body)["code"].integerValue(), 400) << "a box for another key is refused";
    EXPECT_FALSE(holdsChinese(KZLibraries::jsonObject(wrongKey->body)["message"].stringValue()));

    for (const char* path : {"/pictures/missing.png", "/pictures/../routes.json", "/pictures/%2e%2e%2froutes.json",
                             "/pictures/.hidden.png", "/pages/../../etc/passwd", "/routes.json", "/"}) {
        const auto result = client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
}

// A reply's message is the demo's own sentence, shown among the app's English; names of goods, shops
// and restaurants elsewhere stay as the mall writes them.
TEST_F(DemoServiceTest, EveryMessageOfTheDemosRepliesReadsAsEnglish) {
    const auto data = DemoData::load(PLUMORA_DEMO_DIRECTORY, error);
    ASSERT_TRUE(data) << error;
    size_t messages = 0;
    std::function<void(const nlohmann::ordered_json&, const std::string&)> look = [&](const nlohmann::ordered_json& value,
                                                                                      const std::string& file) {
        if (!value.is_structured()) return;
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (value.is_object() && item->is_string() &&
                (item.key() == "message" || item.key() == "msg" || item.key() == "errmsg")) {
                ++messages;
                EXPECT_FALSE(holdsChinese(item->get<std::string>())) << file << ": " << item->get<std::string>();
            }
            look(*item, file);
        }
    };
    for (const auto& route : data->routes()) look(route.reply, route.file);
    EXPECT_GT(messages, 30u);
    // So does the search field's placeholder, which the service words too.
    const auto* placeholder = data->routeFor("/v2.1/plumora/get_text", StandInParameters());
    ASSERT_NE(placeholder, nullptr);
    const std::string text = placeholder->reply.value("text", std::string());
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(holdsChinese(text)) << text;
}

TEST_F(DemoServiceTest, ServesItsPicturesAndPagesOverHTTP) {
    const auto picture = client().Get("/pictures/banner-1.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    const auto image = UIImage::imageWithData(NSData(picture->body.begin(), picture->body.end()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(750, 300));

    const auto page = client().Get("/pages/advert.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find(service.baseURL() + "/pictures/"), std::string::npos);
    EXPECT_NE(page->body.find("download.html?type=close\">关闭</a>"), std::string::npos);
    EXPECT_EQ(page->body.find("{service}"), std::string::npos);

    // The mobile site's free Wi-Fi page, which a "wifi" link opens.
    const auto wifi = client().Get("/wifi.html");
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->status, 200);
    EXPECT_NE(wifi->body.find("Wi-Fi"), std::string::npos);

    // A merchant's page: its own, and for a merchant the demo knows nothing of, the service's word that
    // it has no data, as every other request of it gets, not a page of a shop without a name.
    const auto own = client().Get("/bbc/app.html?storeId=9001");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200);
    EXPECT_EQ(own->body, readFile(std::filesystem::path(PLUMORA_DEMO_DIRECTORY) / "pages" / "merchant-9001.html"));
    const auto unknown = client().Get("/bbc/app.html?storeId=424242");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(unknown->body.find(DemoData::kNoDataMessage), std::string::npos);
    EXPECT_EQ(reply("/v2.1/plumora/merchant", "merchant_id=424242&page_index=0&keyword=")["message"].stringValue(), DemoData::kNoDataMessage);
    EXPECT_EQ(service.unanswered(), (std::vector<std::string>{"GET /bbc/app.html?storeId=424242", "POST /v2.1/plumora/merchant"}));
}

// The help pages the app opens at the service's own address are pages of the demo, each with its
// title, not the service's envelope of a request it has no data for.
TEST_F(DemoServiceTest, ServesEveryHelpPageTheAppOpens) {
    Settings::shared().set("service_base_url", Value(service.baseURL() + DemoService::kVersionPath));
    const struct {
        const char* screen;
        const char* path;    // as the screen opens it
        const char* title;
    } pages[] = {
        {"Me, Contact us", "plumora/customer_service", "联系我们"},
        {"Settings, About us", "aboutus.html", "关于我们"},
        {"Settings, Service policy", "service_policy.html", "服务条款"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.screen);
        const std::string address = BaseModel::baseUrlWithPath(page.path);
        ASSERT_TRUE(address.starts_with(service.baseURL())) << address;
        const auto result = client().Get(address.substr(service.baseURL().size()));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_TRUE(result->body.starts_with("<!DOCTYPE html>")) << result->body;
        EXPECT_NE(result->body.find(std::string("<title>") + page.title + "</title>"), std::string::npos) << result->body;
    }
    EXPECT_EQ(service.unanswered(), std::vector<std::string>{});
}

TEST_F(DemoServiceTest, CompletesTheTypedWordFromItsSearchWords) {
    auto words = [&](const std::string& keyword) {
        std::vector<std::string> found;
        const Value matches = reply("/v2.1/plumora/searchv11/match", "keyword=" + keyword + "&source=1")["matches"];
        for (NSUInteger i = 0; matches.isArray() && i < matches.count(); ++i) found.push_back(matches[i]["word"].stringValue());
        return found;
    };
    EXPECT_EQ(words("运动"), (std::vector<std::string>{"运动鞋", "运动鞋 男", "运动鞋 女", "运动手表"}));
    EXPECT_EQ(words("TOTE"), std::vector<std::string>{"tote bag"});
    EXPECT_TRUE(words("").empty());
    EXPECT_TRUE(words("钢琴").empty());
}

// Every picture and page that a reply or a page of the demo names is one the service has.
// The search words of the faults tour get their answers wrong, each its own way; the service goes on
// answering everything else.
TEST_F(DemoServiceTest, TheFaultedSearchWordsGetTheirAnswersWrong) {
    auto search = [&](const std::string& word) { return post("/v2.1/plumora/searchv11/search", "keyword=" + word + "&source=1"); };
    const auto serverError = search("故障 服务器出错");
    ASSERT_TRUE(serverError);
    EXPECT_EQ(serverError->status, 500);
    EXPECT_EQ(serverError->body.find('{'), std::string::npos);

    const auto notJSON = search("故障 不是JSON");
    ASSERT_TRUE(notJSON);
    EXPECT_EQ(notJSON->status, 200);
    EXPECT_EQ(notJSON->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(notJSON->body.find('{'), std::string::npos);

    // Half of a reply: the client sees the connection end before the length it was promised.
    EXPECT_FALSE(search("故障 回复半截"));
    EXPECT_FALSE(search("故障 连接断开"));

    EXPECT_EQ(reply("/v2.1/plumora/searchv11/search", "keyword=围巾&source=1")["code"].integerValue(), 200);
}

TEST_F(DemoServiceTest, EveryPictureAndPageTheDemoNamesIsThere) {
    namespace fs = std::filesystem;
    const std::regex named(R"(\{service\}/(pictures|pages)/([A-Za-z0-9._-]+))");
    std::vector<fs::path> files;
    for (const auto& folder : {"replies", "pages"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(PLUMORA_DEMO_DIRECTORY) / folder)) files.push_back(entry.path());
    }
    files.push_back(fs::path(PLUMORA_DEMO_DIRECTORY) / "goods.json");
    size_t found = 0;
    for (const auto& file : files) {
        const std::string text = readFile(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
            ++found;
            const auto path = "/" + (*it)[1].str() + "/" + (*it)[2].str();
            const auto result = client().Get(path);
            EXPECT_TRUE(result && result->status == 200) << file.filename() << " names " << path;
        }
    }
    EXPECT_GT(found, 50u);
}

}  // namespace

namespace {

// The coupon QR pictures of the asset server: its "qrcode" request answers a path on the service
// whose picture a cashier's scanner reads back as the code, whatever bytes the code holds.
TEST_F(DemoServiceTest, TheAssetServerAnswersAPathWhosePictureReadsBackAsTheCode) {
    for (const std::string code : {"8800123", "A&B=1#2 码"}) {
        const auto encoded = KZLibraries::stringURIEncoding(code);
        ASSERT_TRUE(encoded);
        const auto path = client().Get("/qrcode?content=" + *encoded);
        ASSERT_TRUE(path && path->status == 200) << code;
        ASSERT_TRUE(path->body.starts_with("/qrcode-pictures/")) << path->body;
        EXPECT_EQ(path->body.find_first_of("?#&% "), std::string::npos) << "a plain path: " << path->body;

        const auto png = client().Get(path->body);
        ASSERT_TRUE(png && png->status == 200) << path->body;
        const auto picture = UIImage::imageWithData(NSData(png->body.begin(), png->body.end()));
        ASSERT_TRUE(picture) << "a PNG";
        EXPECT_EQ(readQRCode(picture, CGRectMake(0, 0, picture->pixelWidth(), picture->pixelHeight())), code);
    }
    EXPECT_TRUE(service.unanswered().empty());
    for (const char* wrong : {"/qrcode-pictures/4.png", "/qrcode-pictures/zz.png", "/qrcode-pictures/.png",
                              "/qrcode-pictures/3031.jpg", "/qrcode-pictures/3000.png"}) {
        const auto reply = client().Get(wrong);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404) << wrong;
    }
    EXPECT_EQ(service.unanswered().size(), 5u) << "each missing picture is counted";
}

// The quick-delivery cart keeps what the member does to it: the cart bar, which counts the units of
// its goods and adds up their prices, and the cart panel show an add at once, and settling splits the
// quantities settled.
TEST_F(DemoServiceTest, TheQuickDeliveryCartKeepsWhatIsAddedToIt) {
    const std::string member = "user_id=20170518&access_token=demo-member-token&";
    const auto storeCart = [&] { return reply("/v2.1/plumora/cart/list", member + "cartType=store")["cart"]; };
    const auto add = [&](const std::string& goods) { reply("/v2.1/plumora/cart/add", member + goods); };
    // The bar's count and total, as "count ¥total".
    const auto bar = [](const Value& cart) {
        long long count = 0;
        MoneyAmount total;
        const Value goods = cart[0]["goods"];
        for (NSUInteger i = 0; goods.isArray() && i < goods.count(); ++i) {
            count += goods[i]["quantity"].longLongValue();
            total += MoneyAmount::fromValue(goods[i]["sku"][0]["sale_price"]) * goods[i]["quantity"].longLongValue();
        }
        return std::to_string(count) + " ¥" + total.decimalText();
    };
    const auto settle = [&](const std::string& goodsCode) {
        return reply("/v2.1/plumora/order/split_parcel", member + "goods_code=" + goodsCode + "&store_code=2002")["result"][0]["goods"];
    };
    ASSERT_EQ(bar(storeCart()), "3 ¥32.6");

    add("goods_id=2101&sku_code=2101-10&quantity=1");
    const Value added = storeCart();
    EXPECT_EQ(bar(added), "4 ¥45.4");
    EXPECT_EQ(added[0]["goods"].count(), 2u) << "one more in the row of the goods";
    for (const char* other : {"goods_id=1001&sku_code=1001-BEIGE&quantity=1", "goods_id=2101&sku_code=2101-10&quantity=-1",
                              "goods_id=2101&sku_code=2101-10&quantity=99999999999999999999", "goods_id=2101&sku_code=2101-99&quantity=1"})
        add(other);
    EXPECT_EQ(bar(storeCart()), "4 ¥45.4") << "a mall goods, a wrong quantity, a specification the goods has not";

    const Value parcel = settle("2101_2101-10_2,2102_2102-1L_2");
    ASSERT_EQ(parcel.count(), 2u);
    EXPECT_EQ(parcel[0]["goods_id"].integerValue(), 2101);
    EXPECT_EQ(parcel[0]["quantity"].integerValue(), 2);
    EXPECT_EQ(parcel[1]["quantity"].integerValue(), 2);

    // Choosing another store clears the cart of this one's goods; the goods come back in a row of their own.
    EXPECT_EQ(reply("/v2.1/plumora/cart/store/flush/2001", member)["code"].integerValue(), 200);
    EXPECT_EQ(storeCart().count(), 0u);
    add("goods_id=2101&sku_code=2101-10&quantity=1");
    const Value again = storeCart();
    EXPECT_EQ(bar(again), "1 ¥12.8");
    EXPECT_EQ(again[0]["goods"][0]["sku"][0]["sku_name"].stringValue(), "有机鲜鸡蛋 10 枚装");
    EXPECT_EQ(again[0]["goods"][0]["sku"][0]["images"][0].stringValue(), service.baseURL() + "/pictures/goods-eggs.png");
    const Value settled = settle("2101_2101-10_1");
    ASSERT_EQ(settled.count(), 1u);
    EXPECT_EQ(settled[0]["quantity"].integerValue(), 1);
}

// A sold coupon is the member's once its coupon order is paid, and not before: the member's lists and
// counts leave it out until then, and the coupon tab reads it as the member's afterwards.
TEST_F(DemoServiceTest, ABoughtCouponIsAmongTheMembersCouponsOnceItsOrderIsPaid) {
    const std::string member = "user_id=20170518&access_token=demo-member-token&";
    const auto mine = [&](const std::string& source) {
        std::vector<NSInteger> ids;
        const Value list =
            reply("/v2.1/plumora/coupon/my_coupon_list_v2", member + "list_type=all&coupon_source=" + source + "&page_index=0")["couponlist"];
        for (NSUInteger i = 0; list.isArray() && i < list.count(); ++i) ids.push_back(list[i]["cpid"].integerValue());
        return ids;
    };
    const auto counts = [&] {
        const Value count = reply("/v2.1/plumora/coupon/my_coupon_count", member);
        return std::to_string(count["offline"].integerValue()) + " " + std::to_string(count["shanghu"].integerValue());
    };
    const auto voucherOnTheTab = [&] {
        const Value list = reply("/v2.1/plumora/coupon/coupon_list_v2",
                                 "shop_id=1002&coupon_source=offline&sort=sort_desc&type=&cate_id=0&page_index=0")["couponlist"];
        for (NSUInteger i = 0; list.isArray() && i < list.count(); ++i)
            if (list[i]["cpid"].integerValue() == 102)
                return list[i]["getstatus"].stringValue() + " " + list[i]["cp_geted_number"].description();
        return std::string("none");
    };
    const auto pay = [&](const std::string& order, const char* orderType) {
        reply("/v2.1/plumora/order/pay",
              member + "pay_way=2&order_type=" + orderType + "&is_batch=0&order_no=" + order + "&is_hwht=0");
    };
    ASSERT_EQ(mine("offline"), (std::vector<NSInteger>{506}));
    ASSERT_EQ(mine("shanghu"), (std::vector<NSInteger>{601}));
    EXPECT_EQ(counts(), "1 1");
    EXPECT_EQ(voucherOnTheTab(), "canget 60");

    const Value bought = reply("/v2.1/plumora/coupon/buycoupon", member + "cp_id=102&quantity=1");
    ASSERT_EQ(bought["code"].integerValue(), 200);
    const std::string order = bought["order_no"].stringValue();
    EXPECT_EQ(bought["total_pay_amount"].stringValue(), "45.50");
    pay(order, "0");
    pay("CP999", "1");
    EXPECT_EQ(mine("offline"), (std::vector<NSInteger>{506})) << "bought, not paid, or paid as a goods order";
    EXPECT_EQ(voucherOnTheTab(), "canget 60");

    pay(order, "1");
    EXPECT_EQ(mine("offline"), (std::vector<NSInteger>{502, 506}));
    EXPECT_EQ(counts(), "2 1");
    EXPECT_EQ(voucherOnTheTab(), "hasget 61");
    EXPECT_EQ(reply("/v2.1/plumora/coupon/coupon_detail_v2", "user_id=20170518&cp_id=502&order_id=" + order +
                                                                "&cp_code=880000502&coupon_source=offline")["order_id"]
                  .stringValue(),
              order)
        << "the coupon's detail names the order it was bought with";

    // A nearby merchant's coupon is bought by its own order, for its own price.
    const Value film = reply("/v2.1/plumora/coupon/buycoupon", member + "cp_id=203&quantity=1");
    EXPECT_NE(film["order_no"].stringValue(), order);
    EXPECT_EQ(film["total_pay_amount"].stringValue(), "25.00");
    pay(film["order_no"].stringValue(), "1");
    EXPECT_EQ(mine("shanghu"), (std::vector<NSInteger>{601, 602}));
    EXPECT_EQ(counts(), "2 2");
}

// What the demo has no data for is kept, so that a tour that meets it fails by name.
TEST_F(DemoServiceTest, KeepsEveryRequestItHasNoDataFor) {
    EXPECT_EQ(reply("/v2.1/plumora/app_init", "")["code"].integerValue(), 404) << "not a route: the path differs";
    EXPECT_EQ(reply("/v2.1/app_init", "")["code"].integerValue(), 200);
    ASSERT_TRUE(client().Get("/pictures/no-such-picture.png"));
    EXPECT_EQ(service.unanswered(),
              (std::vector<std::string>{"POST /v2.1/plumora/app_init", "GET /pictures/no-such-picture.png"}));
}

// The service reads at most its limit of a request's body, as sent and once inflated; past it the
// request is answered 413 and no more of it is kept, while a body within it is answered as ever.
TEST_F(DemoServiceTest, ABodyPastTheLimitIsRefusedAndOneWithinItAnswered) {
    const auto sealed = StandInCrypto::seal("position=APP_INDEX", service.publicKeyHex());
    const std::string keys = "x-client-pubkey: " + sealed.key + "\r\nx-client-nonce: " + sealed.nonce + "\r\n";
    const auto head = [&](const std::string& fields) {
        return "POST /v2.1/wap/page/fetch HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keys + fields + "\r\n";
    };
    const auto length = [](const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n"; };
    const std::string tooLong(ServiceStandIn::kBodyLimit + 1, 'a');
    // 64 MB of one letter: 64 KB gzipped.
    const std::string bomb = gzipped(std::string(64 * 1024 * 1024, 'a'));
    ASSERT_LT(bomb.size(), 256u * 1024);
    const std::string chunked = [&] {
        std::string chunks;
        for (size_t at = 0; at < tooLong.size(); at += 65536) {
            const std::string piece = tooLong.substr(at, 65536);
            std::ostringstream size;
            size << std::hex << piece.size();
            chunks += size.str() + "\r\n" + piece + "\r\n";
        }
        return chunks + "0\r\n\r\n";
    }();
    const struct {
        const char* what;
        std::string head;
        std::string body;
        int status;
    } cases[] = {
        {"a sealed body as the app sends it", head(length(sealed.body)), sealed.body, 200},
        {"the same gzipped", head("Content-Encoding: gzip\r\n" + length(gzipped(sealed.body))), gzipped(sealed.body), 200},
        {"one byte past the limit", head(length(tooLong)), tooLong, 413},
        {"past the limit, in chunks of no declared length", head("Transfer-Encoding: chunked\r\n"), chunked, 413},
        {"past the limit, asking before sending it", head("Expect: 100-continue\r\n" + length(tooLong)), "", 413},
        {"a length past any number", head("Content-Length: 99999999999999999999999\r\n"), "", 413},
        {"a gzip bomb", head("Content-Encoding: gzip\r\n" + length(bomb)), bomb, 413},
        {"gzip that is not", head("Content-Encoding: gzip\r\n" + length(sealed.body)), sealed.body, 400},
        {"an encoding the service does not read", head("Content-Encoding: br\r\n" + length(sealed.body)), sealed.body, 415},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RawAnswer answer = rawRequest(service.port(), c.head, c.body);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(KZLibraries::jsonObject(answer.body)["code"].integerValue(), 200);
        }
    }
    // The service still answers as ever.
    EXPECT_EQ(reply("/v2.1/wap/page/fetch", "position=APP_INDEX")["code"].integerValue(), 200);
}

// A body is read as a server reads it: a gzip body of several members is all of them, one after
// another, and a chunked body is its chunks' data, whatever extensions its chunks carry and whatever
// trailer follows the last one. The sealed body is whole only so: a part of it opens to nothing.
TEST_F(DemoServiceTest, EveryGzipMemberAndEveryChunkAreTheBodyAndATrailerIsLeftAside) {
    const auto sealed = StandInCrypto::seal("position=APP_INDEX", service.publicKeyHex());
    const std::string keys = "x-client-pubkey: " + sealed.key + "\r\nx-client-nonce: " + sealed.nonce + "\r\n";
    const auto head = [&](const std::string& fields) {
        return "POST /v2.1/wap/page/fetch HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keys + fields + "\r\n";
    };
    const auto length = [](const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n"; };
    const size_t half = sealed.body.size() / 2;
    // Two members: the first half of the body, then the rest.
    const std::string twoMembers = gzipped(sealed.body.substr(0, half)) + gzipped(sealed.body.substr(half));
    // The body in chunks of seven bytes, each chunk's size line as given, then the last chunk and the trailer.
    const auto chunked = [](const std::string& body, const std::string& extension, const std::string& trailer) {
        std::string chunks;
        for (size_t at = 0; at < body.size(); at += 7) {
            const std::string piece = body.substr(at, 7);
            std::ostringstream size;
            size << std::hex << piece.size();
            chunks += size.str() + extension + "\r\n" + piece + "\r\n";
        }
        return chunks + "0\r\n" + trailer + "\r\n";
    };
    const std::string inChunks = "Transfer-Encoding: chunked\r\n";
    const struct {
        const char* what;
        std::string head;
        std::string body;
        int status;
    } cases[] = {
        {"gzip of two members", head("Content-Encoding: gzip\r\n" + length(twoMembers)), twoMembers, 200},
        {"gzip of two members, in chunks", head("Content-Encoding: gzip\r\n" + inChunks), chunked(twoMembers, "", ""), 200},
        {"a gzip member, then what is none",
         head("Content-Encoding: gzip\r\n" + length(gzipped(sealed.body) + "junk")), gzipped(sealed.body) + "junk", 400},
        {"a gzip member cut short", head("Content-Encoding: gzip\r\n" + length(twoMembers.substr(0, twoMembers.size() - 3))),
         twoMembers.substr(0, twoMembers.size() - 3), 400},
        {"chunks", head(inChunks), chunked(sealed.body, "", ""), 200},
        {"chunks with a trailer", head(inChunks), chunked(sealed.body, "", "X-Checksum: 5d41\r\n"), 200},
        {"chunks with extensions and a trailer of two fields", head(inChunks),
         chunked(sealed.body, ";name=value", "X-Checksum: 5d41\r\nX-Signed: no\r\n"), 200},
        {"a chunk whose size is no number", head(inChunks), "zz\r\n" + sealed.body + "\r\n0\r\n\r\n", 400},
        {"a chunk longer than it says", head(inChunks), "2\r\nabc\r\n0\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RawAnswer answer = rawRequest(service.port(), c.head, c.body);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(KZLibraries::jsonObject(answer.body)["code"].integerValue(), 200) << answer.body;
        }
    }
    // The service still answers as ever.
    EXPECT_EQ(reply("/v2.1/wap/page/fetch", "position=APP_INDEX")["code"].integerValue(), 200);
}

}  // namespace
