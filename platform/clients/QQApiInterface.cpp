/*
 * Sends shares to the local QQ and turns its answering URL into a response. Both public send
 * methods meet in send, which records the share and queues the URL; that URL reaches the delegate
 * once it is handed to handleOpenURL.
 */
#include "platform/clients/QQApiInterface.h"

#include "platform/clients/LocalQQ.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/SendMessageToQQResp.h"

bool QQApiInterface::isQQInstalled() { return LocalQQ::state().installed; }

bool QQApiInterface::isQQSupportApi() { return LocalQQ::state().installed && LocalQQ::state().supportsApi; }

QQApiSendResultCode QQApiInterface::sendReq(const std::shared_ptr<SendMessageToQQReq>& req) { return send(req, false); }

QQApiSendResultCode QQApiInterface::SendReqToQZone(const std::shared_ptr<SendMessageToQQReq>& req) { return send(req, true); }

QQApiSendResultCode QQApiInterface::send(const std::shared_ptr<SendMessageToQQReq>& req, bool toQZone) {
    auto& qq = LocalQQ::state();
    // The first failing check decides the code: without QQ installed, even a null request gives
    // QQApiQQNotInstalled.
    if (!qq.installed) return QQApiQQNotInstalled;
    if (!qq.supportsApi) return QQApiQQNotSupportApi;
    if (qq.appId.empty()) return QQApiAppNotRegistered;
    if (!req || !req->message()) return QQApiMessageContentNull;
    if (req->message()->url().empty()) return QQApiMessageContentInvalid;
    qq.shares.push_back({req, toQZone});
    ReturnToApplication::open(
        ReturnToApplication::makeURL(LocalQQ::shareScheme(), "response_from_qq", {{"result", qq.shareResult}}),
        "com.tencent.mqq");
    return QQApiSendSuccess;
}

bool QQApiInterface::handleOpenURL(const NSURL& url, std::weak_ptr<QQApiInterfaceDelegate> delegate) {
    if (LocalQQ::registeredAppId().empty() || !ReturnToApplication::hasScheme(url, LocalQQ::shareScheme())) return false;
    // The scheme is QQ's, so the URL counts as handled although no delegate hears of it.
    if (url.host() != "response_from_qq") return true;
    SendMessageToQQResp resp;
    // A URL without a result item gives an empty string, which replaces the default "0" and so
    // does not read as success.
    resp.setResult(ReturnToApplication::queryItems(url)["result"]);
    if (auto listener = delegate.lock()) listener->onResp(resp);
    return true;
}
