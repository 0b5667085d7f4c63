/*
 * Pairs each application-wide end with a begin counted in levels_, so an owner can lift just the
 * blocking it added itself.
 */
#include "common/TouchBlock.h"

#include "platform/uikit/UIApplication.h"

void TouchBlock::begin() {
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    ++levels_;
}

void TouchBlock::end() {
    if (levels_ == 0) return;
    --levels_;
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
}

void TouchBlock::endAll() {
    while (levels_ > 0) end();
}
