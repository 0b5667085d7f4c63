/*
 * Links an output weakly to its session and hands out the output's one connection while that
 * session has an input.
 */
#include "platform/device/AVCaptureOutput.h"

#include "platform/device/AVCaptureSession.h"

std::shared_ptr<AVCaptureConnection> AVCaptureOutput::connectionWithMediaType(const std::string& mediaType) const {
    if (mediaType != AVMediaTypeVideo) return nullptr;
    // session() lets go of the output's mutex_ before inputs() takes the session's, since
    // addOutput takes the two in the opposite order.
    auto session = this->session();
    return session && !session->inputs().empty() ? connection_ : nullptr;
}

std::vector<std::shared_ptr<AVCaptureConnection>> AVCaptureOutput::connections() const {
    if (auto connection = connectionWithMediaType(AVMediaTypeVideo)) return {connection};
    return {};
}

std::shared_ptr<AVCaptureSession> AVCaptureOutput::session() const {
    std::lock_guard lock(mutex_);
    return session_.lock();
}

void AVCaptureOutput::setSession(const std::shared_ptr<AVCaptureSession>& session) {
    std::lock_guard lock(mutex_);
    session_ = session;
}
