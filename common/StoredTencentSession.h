#pragma once

#include <memory>

class TencentOAuth;
class TencentSessionDelegate;

// The QQ session the login screen keeps in the "tencent" defaults domain. Every screen that shares to
// QQ or signs in with it makes its client the same way: for the settings' app id, reporting to the
// screen, and carrying the stored session (each key only when stored) so a valid one is not asked again.
namespace StoredTencentSession {

std::shared_ptr<TencentOAuth> makeClient(std::weak_ptr<TencentSessionDelegate> delegate);

// Stores the session a client signed in with in place of the one stored, each key only when the client
// has it, the expiry as seconds since 1970 in text.
void keep(const TencentOAuth& client);

}  // namespace StoredTencentSession
