#pragma once

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIDevice.h"

// Whether the device runs system 7 or later, where bars run under the status bar and the status bar
// takes a style of its own.
inline bool isSystem7OrLater() { return NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7.0f; }
