/*
 * Shifts positions between WGS-84, GCJ-02 and BD-09 by closed formulas, without tables or state.
 * The functions on plain degrees do the arithmetic, and the ones taking a CLLocation unpack its
 * coordinate and pass it on. GCJ-02 is the hub: WGS-84 to BD-09 applies the GCJ-02 shift first and
 * the BD-09 one second, and the way back undoes them in reverse order. Both decrypt functions are
 * approximate inverses, so a round trip does not return exactly the same numbers.
 */
#include "KZLibraries/Additions/CLLocation+KZLibraries.h"

#include <cmath>

namespace KZLibraries {

namespace {

constexpr double pi = 3.141592653589793;
// The Krasovsky 1940 ellipsoid: semi-major axis, eccentricity squared, and a·(1 - ee).
constexpr double a = 6378245.0;
constexpr double ee = 0.006693421622965943;
constexpr double aTimesOneMinusEE = 6335552.717000426;

}  // namespace

double transformLat(double x, double y) {
    double offset = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    offset += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    offset += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
    offset += (160.0 * std::sin(y / 12.0 * pi) + 320.0 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
    return offset;
}

double transformLon(double x, double y) {
    double offset = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    offset += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    offset += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
    offset += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
    return offset;
}

bool isInChina(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    return !(longitude < 72.004 || longitude > 137.8347 || latitude < 0.8293 || latitude > 55.8271);
}

CLLocationCoordinate2D gcj02Encrypt(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    // Outside the box nothing is shifted, which also keeps cos(radLat) below well away from zero:
    // latitudes past this point lie between 0.8293 and 55.8271.
    if (!isInChina(latitude, longitude)) return {latitude, longitude};
    const double x = longitude - 105.0;
    const double y = latitude - 35.0;
    const double radLat = latitude / 180.0 * pi;
    const double sinLat = std::sin(radLat);
    const double m = 1 - ee * sinLat * sinLat;
    // Metres become degrees by dividing by the radius of curvature along the meridian, a(1 - ee) /
    // m^1.5. At 35 N, 105 E both x and y are 0, transformLat gives -100, and the shift is about
    // -0.0009 degrees.
    const double dLat = transformLat(x, y) * 180.0 / (aTimesOneMinusEE / (m * std::sqrt(m)) * pi);
    // East-west the radius is that of the parallel, a / sqrt(m) times the cosine of the latitude.
    // At 35 N, 105 E transformLon gives 300, about 0.0033 degrees.
    const double dLon = transformLon(x, y) * 180.0 / (a / std::sqrt(m) * std::cos(radLat) * pi);
    return {latitude + dLat, longitude + dLon};
}

CLLocationCoordinate2D gcj02Decrypt(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    // The shift is measured at the already shifted point and subtracted, on the ground that it
    // hardly changes over a few hundred metres. An input outside the box gets a zero shift and
    // comes back as it was.
    const CLLocationCoordinate2D shifted = gcj02Encrypt(latitude, longitude);
    return {latitude - (shifted.latitude - latitude), longitude - (shifted.longitude - longitude)};
}

CLLocationCoordinate2D bd09Encrypt(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    // The perturbation terms take π itself as their factor, not the 3000π/180 of other
    // implementations: positions stay within about 40 m of theirs.
    const double x = longitude;
    const double y = latitude;
    // The point is treated as polar: radius and angle each get a tiny ripple, then the constants
    // are added to the rectangular result. Latitude is the sine part because y holds it.
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * pi);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * pi);
    return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

CLLocationCoordinate2D bd09Decrypt(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    // The constants come off before the polar step, the reverse of bd09Encrypt. The ripples are
    // then taken at this point instead of the original one, so the inverse is close but not exact.
    const double x = longitude - 0.0065;
    const double y = latitude - 0.006;
    const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * pi);
    const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * pi);
    return {z * std::sin(theta), z * std::cos(theta)};
}

CLLocationCoordinate2D WGS84ToGCJ02(const CLLocation& location) {
    return gcj02Encrypt(location.coordinate().latitude, location.coordinate().longitude);
}

CLLocationCoordinate2D GCJ02ToWGS84(const CLLocation& location) {
    return gcj02Decrypt(location.coordinate().latitude, location.coordinate().longitude);
}

CLLocationCoordinate2D WGS84ToBD09(const CLLocation& location) {
    const CLLocationCoordinate2D gcj = WGS84ToGCJ02(location);
    return bd09Encrypt(gcj.latitude, gcj.longitude);
}

CLLocationCoordinate2D GCJ02ToBD09(const CLLocation& location) {
    return bd09Encrypt(location.coordinate().latitude, location.coordinate().longitude);
}

CLLocationCoordinate2D BD09ToGCJ02(const CLLocation& location) {
    return bd09Decrypt(location.coordinate().latitude, location.coordinate().longitude);
}

CLLocationCoordinate2D BD09ToWGS84(const CLLocation& location) {
    const CLLocationCoordinate2D gcj = BD09ToGCJ02(location);
    return gcj02Decrypt(gcj.latitude, gcj.longitude);
}

}  // namespace KZLibraries
