// The device's process-wide state: the simulated network, the captive-network source, the interface
// list, location services, the geocoder's places, the cameras and the photo library's permission.
#include "platform/device/ALAssetsLibrary.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLLocationManager.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/NetworkInterfaces.h"
#include "platform/device/Reachability.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

void resetDevice() {
    // Returning to the machine's status is itself reported to every started monitor, so only when needed.
    if (Reachability::simulatedStatus()) Reachability::setSimulatedStatus(std::nullopt);
    CaptiveNetwork::reset();
    NetworkInterfaces::reset();
    CLLocationManager::reset();
    CLGeocoder::reset();
    AVCaptureDevice::reset();
    ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatusNotDetermined);
}

[[maybe_unused]] const bool registered = TestEnvironment::add(TestEnvironment::Layer::Device, resetDevice);

}  // namespace
