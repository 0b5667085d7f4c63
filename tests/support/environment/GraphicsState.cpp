// The graphics layer's process-wide state: the named images and where they come from.
#include "platform/graphics/UIImage.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

[[maybe_unused]] const bool registered =
    TestEnvironment::add(TestEnvironment::Layer::Graphics, [] { UIImage::resetForTesting(); });

}  // namespace
