#pragma once

#include "platform/device/CMSampleBuffer.h"

class AVCaptureConnection;
class AVCaptureOutput;

// Hears the frames of a video data output, on the queue the output was given.
class AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void didOutputSampleBuffer(AVCaptureOutput& /*output*/, const CMSampleBuffer& /*sampleBuffer*/,
                                       AVCaptureConnection& /*connection*/) {}
};
