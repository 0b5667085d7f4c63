#include "common/MemberLoad.h"

#include "service/BaseModel.h"

bool MemberLoad::begin() {
    if (running_) return false;
    running_ = true;
    owed_ = false;
    // As the request pipeline names the member, so that a load and the gate on its reply agree on him.
    member_ = BaseModel::signedInMember();
    return true;
}

bool MemberLoad::isForSignedInMember() const { return member_ == BaseModel::signedInMember(); }

bool MemberLoad::end() {
    const bool again = owed_ || !isForSignedInMember();
    running_ = false;
    owed_ = false;
    return again;
}

bool MemberLoad::showsAnotherMember() const { return shows_ && shownMember_ != BaseModel::signedInMember(); }
