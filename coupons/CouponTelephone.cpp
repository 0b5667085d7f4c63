/*
 * Turns number text from a reply into an address the phone can open, or refuses it. offerCall and
 * dial both get their address from telephoneURL, which builds on offeredNumber, so the question
 * put to the user and the call itself pass the same character check. The alert's user info holds
 * the number as it was passed in, not the offered form, so a caller that dials from it has to give
 * the same dashFirstBlank again.
 */
#include "coupons/CouponTelephone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/AlertView_iPhone.h"
#include "common/TelephoneAddress.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Compares single bytes: each byte of a multi-byte UTF-8 character fails, so a full-width digit or
// bracket is refused too.
bool isTelephoneCharacter(char c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == '(' || c == ')';
}

}  // namespace

std::optional<std::string> CouponTelephone::offeredNumber(std::string_view number, bool dashFirstBlank) {
    std::string offered = KZLibraries::trim(number);
    for (const char c : offered) {
        // One refused character gives up the whole number instead of dropping that character:
        // "12a3" yields nothing, never "123".
        if (!isTelephoneCharacter(c)) return std::nullopt;
    }
    return dashFirstBlank ? TelephoneAddress::dashedNumber(offered) : offered;
}

std::optional<NSURL> CouponTelephone::telephoneURL(std::string_view number, bool dashFirstBlank) {
    const auto offered = offeredNumber(number, dashFirstBlank);
    if (!offered) return std::nullopt;
    return TelephoneAddress::URLOf(*offered);
}

std::shared_ptr<AlertView_iPhone> CouponTelephone::offerCall(std::string_view number, bool dashFirstBlank,
                                                             const std::weak_ptr<AlertView_iPhoneDelegate>& delegate,
                                                             NSInteger tag) {
    const auto offered = offeredNumber(number, dashFirstBlank);
    const auto url = telephoneURL(number, dashFirstBlank);
    auto alert = AlertView_iPhone::alertView();
    alert->setDelegate(delegate);
    alert->setTag(tag);
    // A number that cannot be dialled as it stands ("400-820-8820转1") is a number the phone cannot
    // call directly, as on a phone without telephony: the user is told so.
    if (offered && url && UIApplication::sharedApplication()->canOpenURL(*url)) {
        alert->setMessage(NSString::stringWithFormat(NSLocalizedString("Call"), *offered));
        alert->addButtonWithTitle(NSLocalizedString("Cancel"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
        alert->setCancelButtonIndex(0);
        alert->setUserInfo(Value(std::string(number)));
    } else {
        alert->setMessage(NSLocalizedString("CanNotCallDirect"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    }
    alert->show();
    return alert;
}

bool CouponTelephone::dial(std::string_view number, bool dashFirstBlank) {
    const auto url = telephoneURL(number, dashFirstBlank);
    auto* application = UIApplication::sharedApplication().get();
    // False covers a refused number as well as a device that cannot open the address; url is
    // tested first because the next test dereferences it.
    if (!url || !application->canOpenURL(*url)) return false;
    return application->openURL(*url);
}
