#pragma once

#include <memory>
#include <string>

class UIImage;

// Stretchable images from the application's resources by name.
namespace Addition {

// The named image made resizable with the given caps. A negative top or left puts that cap at half the
// image's height or width; a negative bottom or right, or one that would overlap the opposite cap, takes
// the rest of the image. nil when the image is missing or has no width or height.
std::shared_ptr<UIImage> resizeableImageNamed(const std::string& name, double top, double left, double bottom,
                                              double right);
// Bottom and right take the rest of the image.
std::shared_ptr<UIImage> resizeableImageNamed(const std::string& name, double top, double left);
// Every cap at half the image's size.
std::shared_ptr<UIImage> resizeableImageNamed(const std::string& name);

}  // namespace Addition
