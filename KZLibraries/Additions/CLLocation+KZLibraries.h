#pragma once

#include "platform/device/CLLocation.h"

// Conversions between the device's WGS-84 positions, the GCJ-02 coordinates of maps published in
// China and BD-09 coordinates. Outside the mainland box GCJ-02 equals WGS-84; BD-09 is always
// offset from GCJ-02.
namespace KZLibraries {

CLLocationCoordinate2D WGS84ToGCJ02(const CLLocation& location);
CLLocationCoordinate2D GCJ02ToWGS84(const CLLocation& location);
CLLocationCoordinate2D WGS84ToBD09(const CLLocation& location);
CLLocationCoordinate2D GCJ02ToBD09(const CLLocation& location);
CLLocationCoordinate2D BD09ToGCJ02(const CLLocation& location);
CLLocationCoordinate2D BD09ToWGS84(const CLLocation& location);

// The building blocks, latitude first.
CLLocationCoordinate2D gcj02Encrypt(CLLocationDegrees latitude, CLLocationDegrees longitude);
// One correction step, not an iteration: good to a few metres.
CLLocationCoordinate2D gcj02Decrypt(CLLocationDegrees latitude, CLLocationDegrees longitude);
CLLocationCoordinate2D bd09Encrypt(CLLocationDegrees latitude, CLLocationDegrees longitude);
CLLocationCoordinate2D bd09Decrypt(CLLocationDegrees latitude, CLLocationDegrees longitude);
// The rough box of the mainland, bounds included.
bool isInChina(CLLocationDegrees latitude, CLLocationDegrees longitude);
// The GCJ-02 offsets in the ellipsoid's units, of x = longitude - 105 and y = latitude - 35.
double transformLat(double x, double y);
double transformLon(double x, double y);

}  // namespace KZLibraries
