/*
 * Wraps each bare latitude and longitude in a temporary CLLocation, because the KZLibraries
 * conversions are called with a location rather than a coordinate pair.
 */
#include "common/CLLocation+Addition.h"

#include "KZLibraries/Additions/CLLocation+KZLibraries.h"

namespace Addition {

CLLocationCoordinate2D transformWGS84ToBD09(CLLocationCoordinate2D coordinate) {
    return KZLibraries::WGS84ToBD09(CLLocation(coordinate.latitude, coordinate.longitude));
}

CLLocationCoordinate2D transformBD09ToWGS84(CLLocationCoordinate2D coordinate) {
    return KZLibraries::BD09ToWGS84(CLLocation(coordinate.latitude, coordinate.longitude));
}

}  // namespace Addition
