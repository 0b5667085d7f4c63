#pragma once

#include "platform/foundation/SliceClock.h"

// The web view's main-thread work is sliced as the run loop's is.
using WebSliceClock = SliceClock;
