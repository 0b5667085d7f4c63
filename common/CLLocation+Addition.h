#pragma once

#include "platform/device/CLLocation.h"

// Coordinate conversions for positions that are not held as locations (stores' positions come as
// BD-09 coordinates from the service; maps and distances want WGS-84).
namespace Addition {

CLLocationCoordinate2D transformWGS84ToBD09(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D transformBD09ToWGS84(CLLocationCoordinate2D coordinate);

}  // namespace Addition
