#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/uikit/UIUserNotificationAction.h"

// Where a notification shows its actions: the full alert, or a banner's few buttons.
enum class UIUserNotificationActionContext : int { Default = 0, Minimal = 1 };

// A named group of actions that a notification of the category offers, per context.
struct UIUserNotificationCategory {
    std::string identifier;
    std::map<UIUserNotificationActionContext, std::vector<UIUserNotificationAction>> actions;

    void setActions(std::vector<UIUserNotificationAction> list, UIUserNotificationActionContext context) {
        actions[context] = std::move(list);
    }
    std::vector<UIUserNotificationAction> actionsForContext(UIUserNotificationActionContext context) const {
        const auto it = actions.find(context);
        return it == actions.end() ? std::vector<UIUserNotificationAction>{} : it->second;
    }

    bool operator==(const UIUserNotificationCategory&) const = default;
};
