#pragma once

// Degrees: latitude positive north, longitude positive east.
using CLLocationDegrees = double;

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;

    friend bool operator==(CLLocationCoordinate2D, CLLocationCoordinate2D) = default;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    return CLLocationCoordinate2D{latitude, longitude};
}

// A position the device reported (or one the app made), in WGS-84 unless its maker says otherwise.
class CLLocation {
public:
    CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude) : coordinate_{latitude, longitude} {}
    explicit CLLocation(CLLocationCoordinate2D coordinate) : coordinate_(coordinate) {}

    CLLocationCoordinate2D coordinate() const { return coordinate_; }

private:
    CLLocationCoordinate2D coordinate_;
};
