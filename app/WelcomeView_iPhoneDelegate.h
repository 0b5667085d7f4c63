#pragma once

class WelcomeView_iPhone;

// Told when the first-launch guide has faded out, just before it leaves its superview.
class WelcomeView_iPhoneDelegate {
public:
    virtual ~WelcomeView_iPhoneDelegate() = default;

    virtual void welcomeViewDidClose(WelcomeView_iPhone& /*welcomeView*/) {}
};
