#pragma once

#include <string>

enum class UIUserNotificationActivationMode : int { Foreground = 0, Background = 1 };

// A button a notification may offer; its identifier comes back to the delegate when it is chosen.
struct UIUserNotificationAction {
    std::string identifier;
    std::string title;
    UIUserNotificationActivationMode activationMode = UIUserNotificationActivationMode::Background;
    bool destructive = false;
    bool authenticationRequired = false;

    bool operator==(const UIUserNotificationAction&) const = default;
};
