#pragma once

#include <memory>
#include <string>

#include "platform/device/AVCaptureConnection.h"
#include "platform/device/AVCaptureSession.h"
#include "platform/uikit/CALayer.h"

extern const std::string AVLayerVideoGravityResize;             // "AVLayerVideoGravityResize"
extern const std::string AVLayerVideoGravityResizeAspect;       // "AVLayerVideoGravityResizeAspect"
extern const std::string AVLayerVideoGravityResizeAspectFill;   // "AVLayerVideoGravityResizeAspectFill"

// The live picture of a session: while the session runs, the layer's contents are the frame it
// showed last, fitted to the bounds as the gravity says (a rendered window shows what the camera
// sees). The layer keeps its session. Main thread only, as every layer.
class AVCaptureVideoPreviewLayer : public CALayer {
public:
    static std::shared_ptr<AVCaptureVideoPreviewLayer> layerWithSession(std::shared_ptr<AVCaptureSession> session);

    AVCaptureVideoPreviewLayer();

    const std::shared_ptr<AVCaptureSession>& session() const { return session_; }
    void setSession(std::shared_ptr<AVCaptureSession> session);
    // AVLayerVideoGravityResizeAspect by default; another text is ignored.
    const std::string& videoGravity() const { return videoGravity_; }
    void setVideoGravity(const std::string& gravity);
    // While the session has a camera input; nullptr otherwise.
    std::shared_ptr<AVCaptureConnection> connection() const;

private:
    std::shared_ptr<AVCaptureSession> session_;
    std::string videoGravity_ = AVLayerVideoGravityResizeAspect;
    const std::shared_ptr<AVCaptureConnection> connection_ = std::make_shared<AVCaptureConnection>();
};
