/*
 * Defines the location and geocoding error domain, built during static initialisation.
 */
#include "platform/device/CLError.h"

const std::string kCLErrorDomain = "kCLErrorDomain";
