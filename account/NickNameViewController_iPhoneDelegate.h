#pragma once

#include <string>

class NickNameViewController_iPhone;

// Told the trimmed, non-empty nickname the member saved on the nickname screen.
class NickNameViewController_iPhoneDelegate {
public:
    virtual ~NickNameViewController_iPhoneDelegate() = default;
    virtual void didModifyWithNickName(NickNameViewController_iPhone& controller, const std::string& nickName) = 0;
};
