#include "app/AppDelegate_iPhone.h"

#include "platform/uikit/UIApplication.h"

AppDelegate_iPhone::~AppDelegate_iPhone() = default;

std::shared_ptr<AppDelegate_iPhone> AppDelegate_iPhone::sharedAppDelegate() {
    return std::dynamic_pointer_cast<AppDelegate_iPhone>(UIApplication::sharedApplication()->delegate());
}

bool AppDelegate_iPhone::didFinishLaunchingWithOptions(UIApplication& /*application*/, const Value& /*launchOptions*/) {
    return true;
}

void AppDelegate_iPhone::setPageTransitionIndex(NSInteger index) {
    AppDelegate::setPageTransitionIndex(index);
    switch (index) {
    case 1: loadMainAdvert(); break;
    case 2: loadTabbarControllers(); break;
    case 3: loadWelcomePages(); break;
    case 4: loadTinyAdvert(); break;
    case 5: checkTraffics(); break;
    case 6: processPageTransitionInfo(); break;
    default: break;
    }
}

void AppDelegate_iPhone::continueStartupWith(NSInteger nextIndex) {
    setPageTransitionIndex(pageTransitionInfo() ? 6 : nextIndex);
}

void AppDelegate_iPhone::loadSystemConfigs() {}
void AppDelegate_iPhone::loadMainAdvert() {}
void AppDelegate_iPhone::loadTabbarControllers() {}
void AppDelegate_iPhone::loadWelcomePages() {}
void AppDelegate_iPhone::loadTinyAdvert() {}
void AppDelegate_iPhone::checkTraffics() {}
void AppDelegate_iPhone::processPageTransitionInfo() { AppDelegate::setPageTransitionIndex(0); }
void AppDelegate_iPhone::setupReachability() {}
