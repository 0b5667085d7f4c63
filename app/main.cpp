/*
 * Hands control to UIKit, giving the delegate class by name.
 */
#include "platform/uikit/UIApplicationMain.h"

int main(int argc, char* argv[]) {
    // Null picks the standard UIApplication class.
    return UIApplicationMain(argc, argv, nullptr, "AppDelegate_iPhone");
}
