/*
 * Shows a capture session's picture in a layer: the layer adds itself to the session's preview
 * layers and translates video gravity names into its own contents gravity. Its one connection
 * object lives as long as the layer.
 */
#include "platform/device/AVCaptureVideoPreviewLayer.h"

const std::string AVLayerVideoGravityResize = "AVLayerVideoGravityResize";
const std::string AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const std::string AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::layerWithSession(std::shared_ptr<AVCaptureSession> session) {
    auto layer = std::make_shared<AVCaptureVideoPreviewLayer>();
    // Set only once a shared_ptr owns the layer, because setSession() gets its own shared pointer
    // through weak_from_this(), which is empty during construction.
    layer->setSession(std::move(session));
    return layer;
}

AVCaptureVideoPreviewLayer::AVCaptureVideoPreviewLayer() {
    setContentsGravity(kCAGravityResizeAspect);
    connection_->setVideoOrientation(AVCaptureVideoOrientationPortrait);
}

void AVCaptureVideoPreviewLayer::setSession(std::shared_ptr<AVCaptureSession> session) {
    if (session == session_) return;
    session_ = std::move(session);
    // Drops the previous session's last frame.
    setContents(nullptr);
    auto self = std::static_pointer_cast<AVCaptureVideoPreviewLayer>(weak_from_this().lock());
    if (session_ && self) session_->addPreviewLayer(self);
}

void AVCaptureVideoPreviewLayer::setVideoGravity(const std::string& gravity) {
    if (gravity == AVLayerVideoGravityResize) setContentsGravity(kCAGravityResize);
    else if (gravity == AVLayerVideoGravityResizeAspect) setContentsGravity(kCAGravityResizeAspect);
    else if (gravity == AVLayerVideoGravityResizeAspectFill) setContentsGravity(kCAGravityResizeAspectFill);
    else return;
    // Reached only for a known gravity, so videoGravity_ and the contents gravity stay in step.
    videoGravity_ = gravity;
}

std::shared_ptr<AVCaptureConnection> AVCaptureVideoPreviewLayer::connection() const {
    return session_ && !session_->inputs().empty() ? connection_ : nullptr;
}
