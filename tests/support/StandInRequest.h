#pragma once

// The stand-in is shared with the demo service and lives in tools/; tests keep reaching it by this name.
#include "tools/service_stand_in/StandInRequest.h"
