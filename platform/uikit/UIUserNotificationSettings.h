#pragma once

#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/UIUserNotificationCategory.h"

// The ways a notification may reach the user; the same bits name remote-notification types.
enum UIUserNotificationType : NSUInteger {
    UIUserNotificationTypeNone = 0,
    UIUserNotificationTypeBadge = 1 << 0,
    UIUserNotificationTypeSound = 1 << 1,
    UIUserNotificationTypeAlert = 1 << 2,
};

// What the app asks to be allowed for its notifications, and the categories of actions they offer.
struct UIUserNotificationSettings {
    NSUInteger types = UIUserNotificationTypeNone;
    std::vector<UIUserNotificationCategory> categories;

    static UIUserNotificationSettings settingsForTypes(NSUInteger types, std::vector<UIUserNotificationCategory> categories) {
        return UIUserNotificationSettings{types, std::move(categories)};
    }

    bool operator==(const UIUserNotificationSettings&) const = default;
};
