/*
 * Checks the resource bundle, the parser of strings tables and the settings store built on the
 * bundle's files. BundleTest writes a small resources folder under a temporary home and installs
 * it as the main bundle, so lookups have known answers. The parser tests pass text straight in and
 * compare whole maps. The settings tests follow a value through its layers: a test's override
 * beats the deployment file, which beats the shipped settings.json. Bundle path, settings and
 * environment are shared by the whole process, so the order of installing, changing and resetting
 * matters.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsFile.h"
#include "tests/support/TestHome.h"

namespace {

void writeFile(const std::string& path, std::string_view content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the content is
    // complete on disk before the caller goes on. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << content;
}

// A resources folder of the test's own, installed as the main bundle's.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(resources + "/Info.json",
                  R"({"CFBundleIdentifier":"com.example.test","CFBundleShortVersionString":"9.8.7","CFBundleVersion":"42"})");
        writeFile(resources + "/Localizable.strings", "/* texts */\n\"Today\" = \"今天\";\n\"Empty\" = \"\";\n");
        writeFile(resources + "/KZRequest.strings", "\"File URL not reachable.\" = \"Unreachable\";\n");
        writeFile(resources + "/area.xml", "<areas/>");
        writeFile(resources + "/images/icon_back@2x.png", "png");
        writeFile(home.path() + "/outside.txt", "secret");
        // Comes after the writes, so whatever reads the bundle from here on finds its files
        // complete.
        NSBundle::setMainResourcePath(resources);
    }

    // Must be declared before resources, whose initialiser calls home.path(); members are
    // initialised in order of declaration.
    TestHome home;
    std::string resources = home.path() + "/bundle/resources";
};

TEST_F(BundleTest, InformationValuesComeFromInfoJson) {
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->resourcePath(), resources);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.test");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue(), "9.8.7");
    EXPECT_EQ(bundle->infoDictionary()["CFBundleVersion"].stringValue(), "42");
    // An absent key gives nil, which callers can tell from a value that is present but empty.
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleExecutable").isNil());
}

TEST_F(BundleTest, AMissingKeyGivesTheDefaultOrElseTheKey) {
    auto bundle = NSBundle::mainBundle();
    // The optionals keep "not given" apart from "given but empty", since the cases cover both for
    // the default value.
    struct Case {
        const char* key;
        std::optional<std::string> value;
        std::optional<std::string> table;
        const char* expected;
    };
    const Case cases[] = {
        {"Today", std::nullopt, std::nullopt, "今天"},
        {"Today", "fallback", std::nullopt, "今天"},
        {"Empty", std::nullopt, std::nullopt, ""},        // an empty text in the table is a text
        {"Missing", "fallback", std::nullopt, "fallback"},
        {"Missing", std::nullopt, std::nullopt, "Missing"},
        {"Missing", "", std::nullopt, "Missing"},         // an empty default counts as none
        {"Today", std::nullopt, "Localizable", "今天"},
        {"File URL not reachable.", std::nullopt, "KZRequest", "Unreachable"},
        {"Today", std::nullopt, "KZRequest", "Today"},    // tables do not mix
        {"Today", std::nullopt, "NoSuchTable", "Today"},
        {"Today", std::nullopt, "../outside", "Today"},   // a table name never leaves the resources
    };
    // The order of choice is the table's text, then a non-empty default, then the key itself.
    // "Today" with the default "fallback" still gives "今天", while "Missing" with the same default
    // gives "fallback". Leaving out the table gives the same text as naming "Localizable".
    for (const auto& c : cases)
        EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected)
            << c.key << " in " << c.table.value_or("(default)");
}

TEST_F(BundleTest, ResourcePathsStayInsideTheResources) {
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->pathForResource("area", "xml"), resources + "/area.xml");
    // The type may carry its dot or not, and an empty type means the name already holds the
    // extension: all three calls reach the same area.xml.
    EXPECT_EQ(bundle->pathForResource("area", ".xml"), resources + "/area.xml");
    EXPECT_EQ(bundle->pathForResource("area.xml", ""), resources + "/area.xml");
    EXPECT_EQ(bundle->pathForResource("icon_back@2x", "png", "images"), resources + "/images/icon_back@2x.png");

    // Each entry is name, type and folder. The file behind "images/icon_back@2x" exists and was
    // found just above through the folder argument, yet it is refused when the folder is written
    // into the name.
    const std::tuple<const char*, const char*, const char*> refused[] = {
        {"area", "json", ""},                 // missing
        {"icon_back@2x", "png", ""},          // in a folder below, not at the top
        {"../outside", "txt", ""},
        {"..", "", ""},
        {"images/icon_back@2x", "png", ""},
        {"outside", "txt", ".."},
        {"outside", "txt", "images/../.."},
        {"passwd", "", "/etc"},
        {"", "xml", ""},
        {"area", "xml/../../outside.txt", ""},
    };
    for (const auto& [name, type, folder] : refused)
        EXPECT_FALSE(bundle->pathForResource(name, type, folder).has_value()) << name << "." << type << " in " << folder;
}

TEST_F(BundleTest, TheShippedResourcesAreTheDefault) {
    // An empty path drops the folder installed by SetUp and goes back to the default resources.
    NSBundle::setMainResourcePath("");
    auto bundle = NSBundle::mainBundle();
    EXPECT_NE(bundle->resourcePath(), resources);
    EXPECT_FALSE(bundle->bundleIdentifier().empty());
    for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion", "CFBundleExecutable"})
        EXPECT_FALSE(bundle->objectForInfoDictionaryKey(key).stringValue().empty()) << key;
    // The empty default counts as none, so a missing entry would give back "AppName"; any other
    // answer shows that the shipped table has a text for it.
    EXPECT_NE(bundle->localizedStringForKey("AppName", ""), "AppName");
    // Holds whether the shipped table lacks this key or maps it to the same words, as the fallback
    // is the key.
    EXPECT_EQ(bundle->localizedStringForKey("File URL not reachable.", std::nullopt, "KZRequest"), "File URL not reachable.");
    EXPECT_TRUE(bundle->pathForResource("settings", "json").has_value());
}

// The strings-table format

TEST(StringsFileTest, ReadsThePhonesFormat) {
    const char* text = R"(
        /* A block comment, "with quotes" = "and this"; */
        // A line comment
        "plain" = "value";
        "escapes" = "line\nnext\ttab \"quoted\" back\\slash \'single\'";
        "unicode" = "\U4E2D\u6587 \UD83D\uDE00";
        "octal" = "\101\102";
        "multi
line" = "kept";
        bare_key = bare.value-1;
        "lone";
        "spaced"   =   "out"   ;"next"="to it";
        "plain" = "later wins";
        "comment after" = "value"; // trailing
        "empty" = "";
    )";
    auto table = StringsFile::parse(text);
    // Fatal on purpose: the comparison at the end dereferences the optional.
    ASSERT_TRUE(table.has_value());
    const std::map<std::string, std::string> expected = {
        {"plain", "later wins"},
        {"escapes", "line\nnext\ttab \"quoted\" back\\slash 'single'"},
        {"unicode", "中文 😀"},
        {"octal", "AB"},
        {"multi\nline", "kept"},
        {"bare_key", "bare.value-1"},
        {"lone", "lone"},
        {"spaced", "out"},
        {"next", "to it"},
        {"comment after", "value"},
        {"empty", ""},
    };
    // Comparing the whole map also shows that nothing extra was read, such as the pair quoted
    // inside the block comment.
    EXPECT_EQ(*table, expected);
}

TEST(StringsFileTest, ReadsUTF16AndAByteOrderMark) {
    // FF FE marks little-endian UTF-16, so each ASCII character is followed by a zero byte, and
    // U+4E2D is stored as 2D 4E.
    std::string good = "\xFF\xFE";
    for (char c : std::string("\"k\"=\"")) good += std::string{c, '\0'};
    good += std::string("\x2D\x4E", 2);   // 中
    for (char c : std::string("\";")) good += std::string{c, '\0'};
    EXPECT_EQ(StringsFile::parse(good), (std::map<std::string, std::string>{{"k", "中"}}));

    // FE FF marks big-endian order: here the zero byte comes before the character.
    std::string big = "\xFE\xFF";
    for (char c : std::string("\"a\"=\"b\";")) big += std::string{'\0', c};
    EXPECT_EQ(StringsFile::parse(big), (std::map<std::string, std::string>{{"a", "b"}}));

    // The UTF-8 mark EF BB BF must be skipped, or it would stand in front of the first key's
    // quote.
    EXPECT_EQ(StringsFile::parse("\xEF\xBB\xBF\"k\" = \"v\";"), (std::map<std::string, std::string>{{"k", "v"}}));
}

TEST(StringsFileTest, ASyntaxErrorRejectsTheWholeTable) {
    // Some entries open with a complete, valid pair, yet parse() must still return no table rather
    // than the pairs read up to the error.
    const char* broken[] = {
        R"("a" = "b")",            // no semicolon
        R"("a" = "b)",             // unterminated text
        R"("a" "b";)",             // no equals sign
        R"("a" = ;)",
        R"(= "b";)",
        R"("a" = "b"; /* unterminated)",
        R"("a" = "\U12";)",        // short escape
        R"("a" = "b"; "c" = "d" "e";)",
        "\xFF\xFE\x22",            // odd UTF-16 length
    };
    for (const char* text : broken) EXPECT_FALSE(StringsFile::parse(text).has_value()) << text;
    // Empty input is not an error: the result is a table without entries, which differs from the
    // nullopt given for broken text.
    EXPECT_EQ(StringsFile::parse(""), (std::map<std::string, std::string>{}));
    EXPECT_EQ(StringsFile::parse("/* only a comment */"), (std::map<std::string, std::string>{}));
}

// Settings

class SettingsTest : public ::testing::Test {
protected:
    // The environment belongs to the process, so a variable left set would lay one test's
    // deployment file over the settings of the next.
    void TearDown() override { unsetenv("PLUMORA_SETTINGS"); }
    TestHome home;
    Settings& settings = Settings::shared();
};

// A text of exactly `length` characters, each of them in `alphabet`.
std::function<bool(const std::string&)> madeOf(std::string_view alphabet, size_t length) {
    // Copies the alphabet into the closure, because the view may point at a temporary:
    // base64.substr(0, 62) below is gone by the time the check runs.
    return [alphabet = std::string(alphabet), length](const std::string& s) {
        return s.size() == length && s.find_first_not_of(alphabet) == std::string::npos;
    };
}

std::function<bool(const std::string&)> exactly(std::string expected) {
    return [expected = std::move(expected)](const std::string& s) { return s == expected; };
}

std::function<bool(const std::string&)> between(std::string prefix, std::string suffix) {
    return [=](const std::string& s) {
        return s.size() > prefix.size() + suffix.size() && s.starts_with(prefix) && s.ends_with(suffix) &&
               s.find('/', prefix.size()) == s.size() - suffix.size();
    };
}

TEST_F(SettingsTest, TheShippedValuesHaveTheFormsTheServicesExpect) {
    const std::string lowerHex = "0123456789abcdef", upperHex = "0123456789ABCDEF", digits = "0123456789";
    const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    // Checks form rather than value, so a shipped value can change without touching the test as
    // long as its length and alphabet stay. The first 62 characters of base64 are its letters and
    // digits, without "+/=".
    const std::pair<const char*, std::function<bool(const std::string&)>> forms[] = {
        {"service_base_url", between("http://", "/v2.1")},
        {"service_path_prefix", exactly("plumora/")},
        {"server_public_key", madeOf(lowerHex, 64)},
        {"queue_service_base_url", between("http://", "/api/")},
        {"queue_service_token", madeOf(lowerHex, 40)},
        {"queue_service_secret", madeOf(lowerHex, 32)},
        {"wifi_portal_access_key", madeOf(lowerHex, 32)},
        {"film_service_signing_key", madeOf(lowerHex, 32)},
        {"film_service_host", [](const std::string& s) { return !s.empty() && s.find_first_of("/:?# ") == std::string::npos; }},
        {"customer_service_signing_key", madeOf(upperHex, 32)},
        {"wechat_app_id", [&](const std::string& s) { return s.starts_with("wx") && madeOf(lowerHex, 16)(s.substr(2)); }},
        {"weibo_app_key", madeOf(digits, 10)},
        {"qq_app_id", madeOf(digits, 10)},
        {"push_access_id", madeOf(digits, 10)},
        {"push_access_key", madeOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 12)},
        {"analytics_app_key", madeOf(lowerHex, 24)},
        {"invitation_key_suffix", madeOf(base64.substr(0, 62), 6)},
        {"alipay_private_key_overseas", madeOf(base64, 848)},
        {"alipay_private_key_domestic", madeOf(base64, 844)},
        {"unionpay_mode", exactly("00")},
        {"app_url_scheme", exactly("molvane-plumora")},
    };
    for (const auto& [name, fits] : forms) EXPECT_TRUE(fits(settings.string(name))) << name << " = " << settings.string(name);
    EXPECT_EQ(settings.integer("screen_width"), 320);
    EXPECT_DOUBLE_EQ(settings.number("screen_scale"), 2.0);
    EXPECT_FALSE(settings.contains("no_such_setting"));
    // A missing setting reads as an empty text, so only contains() tells it from one that is set
    // to "".
    EXPECT_EQ(settings.string("no_such_setting"), "");
}

TEST_F(SettingsTest, TestsOverrideAndResetRestores) {
    // Read before any override, as the value that reset() has to bring back.
    std::string shipped = settings.string("service_base_url");
    settings.set("service_base_url", Value("http://127.0.0.1:8123/v2.1"));
    settings.set("brand_new", Value(5));
    EXPECT_EQ(settings.string("service_base_url"), "http://127.0.0.1:8123/v2.1");
    EXPECT_EQ(settings.integer("brand_new"), 5);

    settings.set("brand_new", Value());   // nil drops one override
    EXPECT_FALSE(settings.contains("brand_new"));
    settings.reset();
    EXPECT_EQ(settings.string("service_base_url"), shipped);
}

TEST_F(SettingsTest, ADeploymentFileIsMergedOverTheShippedOne) {
    std::string resources = home.path() + "/resources";
    writeFile(resources + "/settings.json", R"({"service_base_url":"http://shipped/v2.1","qq_app_id":"1111111111"})");
    writeFile(home.path() + "/deploy.json", R"({"service_base_url":"http://deployed/v2.1","extra":true})");
    // From here on the shipped layer is the file written above, not the default bundle's.
    NSBundle::setMainResourcePath(resources);
    EXPECT_EQ(settings.string("service_base_url"), "http://shipped/v2.1");   // the bundle moved: read again

    setenv("PLUMORA_SETTINGS", (home.path() + "/deploy.json").c_str(), 1);
    // Drops what was already loaded, so that the next read takes the newly set variable into
    // account.
    settings.reset();
    EXPECT_EQ(settings.string("service_base_url"), "http://deployed/v2.1");
    // The merge goes key by key: the deployment file does not name this key, so the shipped value
    // stays.
    EXPECT_EQ(settings.string("qq_app_id"), "1111111111");
    EXPECT_TRUE(settings.value("extra").boolValue());

    settings.set("qq_app_id", Value("2222222222"));   // a test's override beats both files
    EXPECT_EQ(settings.string("qq_app_id"), "2222222222");

    writeFile(home.path() + "/deploy.json", "{ not json");
    // Without this the values merged from the earlier, well-formed file could still answer.
    settings.reset();
    EXPECT_EQ(settings.string("service_base_url"), "http://shipped/v2.1");   // a broken overlay is ignored
}

}  // namespace
