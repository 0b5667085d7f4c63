#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device/AVCaptureConnection.h"

class AVCaptureSession;

// What a capture session hands its camera's picture to: video frames or still pictures.
class AVCaptureOutput : public std::enable_shared_from_this<AVCaptureOutput> {
public:
    virtual ~AVCaptureOutput() = default;
    AVCaptureOutput(const AVCaptureOutput&) = delete;
    AVCaptureOutput& operator=(const AVCaptureOutput&) = delete;

    // The video connection while the output is on a session that has a camera input; nullptr
    // otherwise and for any other media type.
    std::shared_ptr<AVCaptureConnection> connectionWithMediaType(const std::string& mediaType) const;
    std::vector<std::shared_ptr<AVCaptureConnection>> connections() const;

protected:
    AVCaptureOutput() = default;
    std::shared_ptr<AVCaptureSession> session() const;

private:
    friend class AVCaptureSession;
    void setSession(const std::shared_ptr<AVCaptureSession>& session);

    mutable std::mutex mutex_;
    std::weak_ptr<AVCaptureSession> session_;
    const std::shared_ptr<AVCaptureConnection> connection_ = std::make_shared<AVCaptureConnection>();
};
