#include "common/MemberLoad.h"

#include "account/SessionRecord.h"
#include "app/AppDelegate.h"

int64_t MemberLoad::signedInMember() {
    // As the request pipeline asks, so that a load and the gate on its reply agree on the member.
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(false)) return 0;
    return SessionRecord::userId();
}

bool MemberLoad::begin() {
    if (running_) return false;
    running_ = true;
    owed_ = false;
    member_ = signedInMember();
    return true;
}

bool MemberLoad::isForSignedInMember() const { return member_ == signedInMember(); }

bool MemberLoad::end() {
    const bool again = owed_ || !isForSignedInMember();
    running_ = false;
    owed_ = false;
    return again;
}
