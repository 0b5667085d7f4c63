#pragma once

// Posted without object after the member's queue numbers changed (one taken, one given back); the
// list of the member's numbers loads again.
inline constexpr const char* kQueueOrdersDidUpdateNotificationName = "queueOrdersDidUpdateNotificationName";
