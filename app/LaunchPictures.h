#pragma once

#include <string>

// Pictures of the start-up screens that come from the server (the start advert, the tab sprite) are
// shown only once they are in the picture cache: a launch that names a new one downloads it for the
// next launch.
class LaunchPictures {
public:
    // Downloads the address on a background-priority global queue; bytes that decode as a picture are
    // stored on the main queue in the shared picture cache, on disk, under the address itself. An
    // empty or unusable address downloads nothing.
    static void fetchForNextLaunch(const std::string& address);
};
