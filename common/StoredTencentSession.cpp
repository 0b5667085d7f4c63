#include "common/StoredTencentSession.h"

#include "platform/clients/TencentOAuth.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

namespace StoredTencentSession {

std::shared_ptr<TencentOAuth> makeClient(std::weak_ptr<TencentSessionDelegate> delegate) {
    const std::string appId = Settings::shared().string("qq_app_id");
    auto client = std::make_shared<TencentOAuth>(appId, std::move(delegate));
    const Value stored = NSUserDefaults::standardUserDefaults()->persistentDomainForName("tencent");
    if (!stored.isDictionary()) return client;
    if (stored["access_token"]) client->setAccessToken(stored["access_token"].stringValue());
    if (stored["open_id"]) client->setOpenId(stored["open_id"].stringValue());
    if (stored["expiration_date"])
        client->setExpirationDate(NSDate::dateWithTimeIntervalSince1970(stored["expiration_date"].doubleValue()));
    if (stored["local_app_id"]) client->setLocalAppId(stored["local_app_id"].stringValue());
    if (stored["redirect_uri"]) client->setRedirectURI(stored["redirect_uri"].stringValue());
    client->setAppId(appId);
    return client;
}

}  // namespace StoredTencentSession
