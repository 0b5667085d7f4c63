#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zbar.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

// Reads the QR code inside a rectangle (in pixels) of a picture, as a cashier's scanner would: the
// part is put on white paper with a margin, then handed to zbar in grey. The text, or nothing.
inline std::optional<std::string> readQRCode(const std::shared_ptr<UIImage>& picture, CGRect pixels) {
    using namespace zbar;
    const auto part = KZLibraries::imageInRect(picture, pixels);
    if (!part) return std::nullopt;
    const double margin = 24;
    const double width = double(part->pixelWidth()) + 2 * margin;
    const double height = double(part->pixelHeight()) + 2 * margin;
    CGContext paper(CGSizeMake(width, height), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, width, height));
    paper.drawImage(*part, CGRectMake(margin, margin, double(part->pixelWidth()), double(part->pixelHeight())));
    NSData grey = paper.greyPixels();

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(paper.pixelWidth()), unsigned(paper.pixelHeight()));
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::optional<std::string> text;
    if (zbar_scan_image(scanner, image) > 0) {
        if (const zbar_symbol_t* found = zbar_image_first_symbol(image))
            text = std::string(zbar_symbol_get_data(found), zbar_symbol_get_data_length(found));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}
