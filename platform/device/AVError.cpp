/*
 * Defines the camera error domain; other files' static initialisers may run before it.
 */
#include "platform/device/AVError.h"

const std::string AVFoundationErrorDomain = "AVFoundationErrorDomain";
