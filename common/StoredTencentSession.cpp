/*
 * Carries a QQ session between runs: one function writes a signed-in client's fields to a defaults
 * domain, the other builds a new client from them. The two must agree on the keys and on the
 * expiry's text form.
 */
#include "common/StoredTencentSession.h"

#include "platform/clients/TencentOAuth.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

namespace StoredTencentSession {

std::shared_ptr<TencentOAuth> makeClient(std::weak_ptr<TencentSessionDelegate> delegate) {
    const std::string appId = Settings::shared().string("qq_app_id");
    auto client = std::make_shared<TencentOAuth>(appId, std::move(delegate));
    const Value stored = NSUserDefaults::standardUserDefaults()->persistentDomainForName("tencent");
    // With nothing stored yet, the client goes back with the app id and delegate alone.
    if (!stored.isDictionary()) return client;
    if (stored["access_token"]) client->setAccessToken(stored["access_token"].stringValue());
    if (stored["open_id"]) client->setOpenId(stored["open_id"].stringValue());
    if (stored["expiration_date"])
        client->setExpirationDate(NSDate::dateWithTimeIntervalSince1970(stored["expiration_date"].doubleValue()));
    if (stored["local_app_id"]) client->setLocalAppId(stored["local_app_id"].stringValue());
    if (stored["redirect_uri"]) client->setRedirectURI(stored["redirect_uri"].stringValue());
    // Set after the restored fields, so the settings' app id has the last word.
    client->setAppId(appId);
    return client;
}

void keep(const TencentOAuth& client) {
    // Starts empty and replaces the whole domain below, so a field this client lacks does not
    // linger from the previous session.
    Value session = Value::mutableDictionary();
    const auto keepText = [&](const char* key, const std::string& value) {
        if (!value.empty()) session.setObject(Value(value), key);
    };
    keepText("access_token", client.accessToken());
    keepText("open_id", client.openId());
    // "%f" writes six decimals, so 1700000000 becomes "1700000000.000000", which makeClient reads
    // back as a number.
    if (const auto& expiry = client.expirationDate())
        session.setObject(Value(NSString::stringWithFormat("%f", expiry->timeIntervalSince1970)), "expiration_date");
    keepText("local_app_id", client.localAppId());
    keepText("redirect_uri", client.redirectURI());
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setPersistentDomain(session, "tencent");
    defaults->synchronize();
}

}  // namespace StoredTencentSession
