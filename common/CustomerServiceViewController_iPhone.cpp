/*
 * Shows a customer service chat in the inherited web view, at an address put together from the
 * settings, the goods id and, for a logged-in member, a hashed record of the session. The address
 * is built once, in loadView, so the goods id has to be set before the view loads. One shared
 * controller is kept between visits: disappearing schedules its release, and appearing again in
 * time cancels that.
 */
#include "common/CustomerServiceViewController_iPhone.h"

#include <utility>
#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"

namespace {

// Registers the class during static initialization, so that it can be found by name; nothing reads
// the variable itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<CustomerServiceViewController_iPhone>("CustomerServiceViewController_iPhone");

// Hands out the slot by reference, so that callers can fill and clear it. Being a function-local
// static, it is constructed on first use.
std::shared_ptr<CustomerServiceViewController_iPhone>& sharedController() {
    static std::shared_ptr<CustomerServiceViewController_iPhone> shared;
    return shared;
}

std::string setting(const char* key) { return Settings::shared().string(key); }

// Text that cannot be encoded becomes an empty string, which leaves its parameter blank.
std::string uriEncoded(std::string_view text) { return KZLibraries::stringURIEncoding(text).value_or(std::string()); }

}  // namespace

CustomerServiceViewController_iPhone::~CustomerServiceViewController_iPhone() {
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
}

void CustomerServiceViewController_iPhone::init() { WebViewController_iPhone::init(); }

void CustomerServiceViewController_iPhone::didReceiveMemoryWarning() { WebViewController_iPhone::didReceiveMemoryWarning(); }

void CustomerServiceViewController_iPhone::loadView() {
    WebViewController_iPhone::loadView();
    const std::string address = chatAddress();
    // The delegate is in place before the link is set, so it can already answer for that load. It
    // is held weakly because the controller is its own delegate, and a strong reference would keep
    // it alive forever.
    setDelegate(std::weak_ptr<WebViewController_iPhoneDelegate>(sharedAs<CustomerServiceViewController_iPhone>()));
    setLinkUrl(address);
}

std::string CustomerServiceViewController_iPhone::chatAddress() const {
    // Goods id 42 gives a path ending in "/goods/detail/42.html". The page is encoded because it
    // travels as a parameter value inside another address.
    const std::string goodsPage = uriEncoded(NSString::stringWithFormat(
        "%@%ld.html", setting("mobile_site_base_url") + "/goods/detail/", static_cast<long>(goodsId_)));
    const std::string entryTag = KZLibraries::utf8StringEncoding(setting("customer_service_client_tag")).value_or(std::string());
    const std::string chatPage = setting("customer_service_base_url") + "/chat/chatClient/chatbox.jsp?";
    const std::string query = NSString::stringWithFormat(
        "companyID=%@&configID=%@&skillId=%@", setting("customer_service_company_id"),
        setting("customer_service_config_id"), setting("customer_service_skill_id"));

    const auto delegate = AppDelegate::sharedAppDelegate();
    // Without a login, or without an application delegate, the address ends at pagereferrer and
    // carries no member data.
    if (delegate && delegate->checkIsLoginAndShowLogin(false))
        return NSString::stringWithFormat("%@%@&enterurl=%@&pagereferrer=%@&info=%@", chatPage, query, entryTag,
                                          goodsPage, servicesInfoString());
    return NSString::stringWithFormat("%@%@&enterurl=%@&pagereferrer=%@", chatPage, query, entryTag, goodsPage);
}

std::string CustomerServiceViewController_iPhone::servicesInfoString() const {
    const Value session = NSUserDefaults::standardUserDefaults()->persistentDomainForName("user");
    const std::string phone = session["phone"].stringValue();
    std::string gender;
    // Any other value, including a missing one, leaves the gender empty; the field is still sent.
    switch (session["gender"].integerValue()) {
        case 1: gender = NSLocalizedString("Male"); break;
        case 2: gender = NSLocalizedString("Female"); break;
        default: break;
    }
    const std::string crmType = setting("customer_service_client_tag");
    // The order matters: the values are hashed in this sequence, so moving a field changes
    // hashCode. The timestamp is in whole milliseconds.
    const std::vector<std::pair<std::string, std::string>> fields{
        {"userId", NSString::stringWithFormat("%lld", session["user_id"].longLongValue())},
        {"loginname", phone},
        {"name", phone},
        {"grade", ""},
        {"gender", gender},
        {"mobileNo", phone},
        {"memo", ""},
        {"crmType", crmType},
        {"timestamp", NSString::stringWithFormat("%0.0f", NSDate::date().timeIntervalSince1970 * 1000)},
    };

    // Values are joined without keys or separators, and crmType is sent but not hashed. User id 7,
    // phone 555, no gender and timestamp 1000 give "75555555551000", followed by the key.
    std::string signing;
    for (const auto& [key, value] : fields) {
        if (key != "crmType") signing += value;
    }
    signing += setting("customer_service_signing_key");
    // Uppercasing comes after the encoding, so it changes the letters of the escapes as well as
    // those of the text.
    const std::string hashCode = KZLibraries::MD5String(NSString::uppercaseString(uriEncoded(signing)));

    std::string joined;
    for (const auto& [key, value] : fields) joined += key + "=" + value + "&";
    joined += "hashCode=" + hashCode;
    // Encoding the whole record keeps its "&" and "=" from splitting the outer query.
    return uriEncoded(joined);
}

void CustomerServiceViewController_iPhone::viewWillAppear(bool animated) {
    WebViewController_iPhone::viewWillAppear(animated);
    // Drops the release scheduled by an earlier disappearance, so a member who returns in time
    // keeps the same chat.
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
}

void CustomerServiceViewController_iPhone::viewDidDisappear(bool animated) {
    WebViewController_iPhone::viewDidDisappear(animated);
    // The delayed call keeps the chat alive until it runs, as a delayed message keeps its receiver.
    NSRunLoop::mainRunLoop().performAfterDelay(this, kLingerDuration,
                                               [self = sharedAs<CustomerServiceViewController_iPhone>()] {
                                                   self->distoryViewController();
                                               });
}

std::optional<bool> CustomerServiceViewController_iPhone::shouldStartLoadWithUrl(WebViewController_iPhone&,
                                                                                 const std::string&) {
    // Every address may load, and the optional is never left empty.
    return true;
}

void CustomerServiceViewController_iPhone::webViewControllerDidLoadSuccess(WebViewController_iPhone&) {}

void CustomerServiceViewController_iPhone::didFailLoadWithError(WebViewController_iPhone&, const NSError&) {}

std::shared_ptr<CustomerServiceViewController_iPhone> CustomerServiceViewController_iPhone::sharedCustomerServiceController() {
    auto& shared = sharedController();
    // After a release the next caller gets a new controller, whose address is built afresh.
    if (!shared) shared = make<CustomerServiceViewController_iPhone>();
    return shared;
}

void CustomerServiceViewController_iPhone::distoryViewController() {
    // A direct call must also drop the pending delayed one.
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    auto& shared = sharedController();
    // Clears the slot only if it still holds this controller, so a successor stays. Other owners
    // can keep the object alive after this.
    if (shared.get() == this) shared = nullptr;
}
