#include "platform/webpage/WebPageWire.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

constexpr uint32_t kRequestMark = 0x31515750;   // "PWQ1"
constexpr uint32_t kAnswerMark = 0x31415750;    // "PWA1"
// The largest length a layout holds (a browser's layout units: 2^25 - 1 pixels).
constexpr double kMostLength = 33'554'431;

class Writer {
public:
    void u8(uint8_t value) { out_ += static_cast<char>(value); }
    void u32(uint32_t value) {
        for (int i = 0; i < 4; ++i) out_ += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    void u64(uint64_t value) {
        for (int i = 0; i < 8; ++i) out_ += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f64(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u64(bits);
    }
    void text(std::string_view value) {
        u32(static_cast<uint32_t>(value.size()));
        out_.append(value);
    }
    void rect(const WebDrawingList::Rect& r) {
        i32(r.x);
        i32(r.y);
        i32(r.width);
        i32(r.height);
    }
    void color(const WebDrawingList::Color& c) {
        u8(c.red);
        u8(c.green);
        u8(c.blue);
        u8(c.alpha);
    }
    void radii(const WebDrawingList::Radii& r) {
        for (const int32_t v : {r.topLeftX, r.topLeftY, r.topRightX, r.topRightY, r.bottomRightX, r.bottomRightY,
                                r.bottomLeftX, r.bottomLeftY})
            i32(v);
    }
    // The message in its frame.
    std::string framed() && {
        std::string frame;
        frame.reserve(out_.size() + WebPageWire::kHeaderBytes);
        for (int i = 0; i < 4; ++i) frame += static_cast<char>(out_.size() >> (8 * i) & 0xFF);
        frame += out_;
        return frame;
    }

private:
    std::string out_;
};

// Reads within the message; the first read past its end, or of a value that is not allowed, spoils
// it, and every read after that gives zeros.
class Reader {
public:
    explicit Reader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool ok() const { return ok_; }
    bool done() const { return ok_ && at_ == end_; }
    void fail() { ok_ = false; }

    uint8_t u8() {
        if (!take(1)) return 0;
        return static_cast<uint8_t>(at_[-1]);
    }
    uint32_t u32() {
        if (!take(4)) return 0;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t(static_cast<uint8_t>(at_[i - 4])) << (8 * i);
        return value;
    }
    uint64_t u64() {
        if (!take(8)) return 0;
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= uint64_t(static_cast<uint8_t>(at_[i - 8])) << (8 * i);
        return value;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    double f64() {
        const uint64_t bits = u64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length within [0, kMostLength].
    double length() {
        const double value = f64();
        if (!(value >= 0 && value <= kMostLength)) fail();
        return ok_ ? value : 0;
    }
    bool flag() {
        const uint8_t value = u8();
        if (value > 1) fail();
        return value == 1;
    }
    std::string text() {
        const uint32_t size = u32();
        if (!ok_ || size > static_cast<size_t>(end_ - at_)) {
            fail();
            return {};
        }
        std::string value(at_, size);
        at_ += size;
        return value;
    }
    // How many of a table follow, each at least `smallest` bytes: no more than the message can hold,
    // nor than `most`.
    size_t count(size_t smallest, size_t most) {
        const uint32_t n = u32();
        if (!ok_ || n > most || n > static_cast<size_t>(end_ - at_) / smallest) {
            fail();
            return 0;
        }
        return n;
    }
    // An enumeration's value, one of its first `values`.
    template <class Enum>
    Enum kind(uint8_t first, uint8_t last) {
        const uint8_t value = u8();
        if (value < first || value > last) fail();
        return static_cast<Enum>(ok_ ? value : first);
    }
    WebDrawingList::Rect rect() {
        WebDrawingList::Rect r;
        r.x = i32();
        r.y = i32();
        r.width = i32();
        r.height = i32();
        return r;
    }
    WebDrawingList::Color color() {
        WebDrawingList::Color c;
        c.red = u8();
        c.green = u8();
        c.blue = u8();
        c.alpha = u8();
        return c;
    }
    WebDrawingList::Radii radii() {
        WebDrawingList::Radii r;
        for (int32_t* v : {&r.topLeftX, &r.topLeftY, &r.topRightX, &r.topRightY, &r.bottomRightX, &r.bottomRightY,
                           &r.bottomLeftX, &r.bottomLeftY})
            *v = i32();
        return r;
    }

private:
    bool take(size_t size) {
        if (!ok_ || static_cast<size_t>(end_ - at_) < size) {
            ok_ = false;
            return false;
        }
        at_ += size;
        return true;
    }

    const char* at_;
    const char* end_;
    bool ok_ = true;
};

using List = WebDrawingList;

constexpr size_t kOperationBytes = 1 + 1 + 4 + 16 + 4 + 4 + 4;

void writeOperation(Writer& w, const List::Operation& op) {
    w.u8(static_cast<uint8_t>(op.kind));
    w.u8(op.detail);
    w.u32(op.index);
    w.rect(op.box);
    w.color(op.color);
    w.u32(op.text);
    w.u32(op.textLength);
}

// Spoils the reader when the operation is not one: a kind that does not exist, or an index or a run
// of text outside the list's tables.
List::Operation readOperation(Reader& r, const List& list) {
    List::Operation op;
    op.kind = r.kind<List::Kind>(static_cast<uint8_t>(List::Kind::Text), static_cast<uint8_t>(List::Kind::EndClip));
    op.detail = r.u8();
    op.index = r.u32();
    op.box = r.rect();
    op.color = r.color();
    op.text = r.u32();
    op.textLength = r.u32();
    if (!r.ok()) return op;
    bool fits = true;
    switch (op.kind) {
        case List::Kind::Text:
            fits = op.index < list.fonts.size() && op.text <= list.texts.size() && op.textLength <= list.texts.size() - op.text;
            break;
        case List::Kind::Background: fits = op.index < list.backgrounds.size(); break;
        case List::Kind::Borders: fits = op.index < list.borders.size(); break;
        case List::Kind::ListMarker:
            fits = (op.index == List::kNoPicture || op.index < list.pictures.size()) &&
                   op.detail <= static_cast<uint8_t>(List::Marker::Square);
            break;
        case List::Kind::Clip: fits = op.index < list.clipCorners.size() && op.detail <= (List::Across | List::Down); break;
        case List::Kind::EndClip: break;
    }
    if (!fits) r.fail();
    return op;
}

}  // namespace

uint32_t WebPageWire::frameLength(const char header[kHeaderBytes]) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= uint32_t(static_cast<uint8_t>(header[i])) << (8 * i);
    return length;
}

std::string WebPageWire::frame(const WebPageRequest& request) {
    Writer w;
    w.u32(kRequestMark);
    w.u64(request.page);
    w.text(request.URL);
    w.text(request.encoding);
    w.text(request.html);
    for (const double v : {request.viewportWidth, request.viewportHeight, request.screenWidth, request.screenHeight,
                           request.screenScale})
        w.f64(v);
    const WebPageLimits& limits = request.limits;
    for (const uint64_t v : {uint64_t(limits.elements), uint64_t(limits.textBytes), uint64_t(limits.tableCells),
                             uint64_t(limits.boxLayouts), uint64_t(limits.fonts), uint64_t(limits.fontSize),
                             uint64_t(limits.imports)})
        w.u64(v);
    w.f64(limits.cpuSeconds);
    w.u8(request.cutShort);
    w.u32(static_cast<uint32_t>(request.styleSheets.size()));
    for (const auto& sheet : request.styleSheets) {
        w.text(sheet.URL);
        w.text(sheet.text);
    }
    w.u32(static_cast<uint32_t>(request.pictureSizes.size()));
    for (const auto& picture : request.pictureSizes) {
        w.text(picture.URL);
        w.f64(picture.width);
        w.f64(picture.height);
    }
    return std::move(w).framed();
}

WebPageWire::FrameParts WebPageWire::frameAround(const WebPageRequest& request, size_t htmlBytes) {
    WebPageRequest without = request;
    without.html.clear();
    std::string whole = frame(without);
    // The markup's length comes after the mark, the page, the address and the charset.
    const size_t at = kHeaderBytes + 4 + 8 + 4 + request.URL.size() + 4 + request.encoding.size();
    const auto put = [&](size_t offset, uint64_t value) {
        for (int i = 0; i < 4; ++i) whole[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(0, whole.size() - kHeaderBytes + htmlBytes);
    put(at, htmlBytes);
    FrameParts parts;
    parts.before = whole.substr(0, at + 4);
    parts.after = whole.substr(at + 4);
    return parts;
}

std::optional<WebPageRequest> WebPageWire::readRequest(std::string_view message) {
    if (message.size() > kMostRequestBytes) return std::nullopt;
    Reader r(message);
    if (r.u32() != kRequestMark) return std::nullopt;
    WebPageRequest request;
    request.page = r.u64();
    request.URL = r.text();
    request.encoding = r.text();
    request.html = r.text();
    request.viewportWidth = r.length();
    request.viewportHeight = r.length();
    request.screenWidth = r.length();
    request.screenHeight = r.length();
    request.screenScale = r.f64();
    if (!(request.screenScale >= 1 && request.screenScale <= 4)) r.fail();
    WebPageLimits& limits = request.limits;
    // Each limit as the process holds it: a count past what its type holds is no limit anyone set.
    const auto count = [&](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        const uint64_t value = r.u64();
        if (value > static_cast<uint64_t>(std::numeric_limits<Field>::max())) r.fail();
        field = static_cast<Field>(value);
    };
    count(limits.elements);
    count(limits.textBytes);
    count(limits.tableCells);
    count(limits.boxLayouts);
    count(limits.fonts);
    count(limits.fontSize);
    count(limits.imports);
    limits.cpuSeconds = r.f64();
    if (!(limits.cpuSeconds > 0 && limits.cpuSeconds <= 3600)) r.fail();
    request.cutShort = r.flag();
    const size_t sheets = r.count(8, SIZE_MAX);
    for (size_t i = 0; i < sheets && r.ok(); ++i) {
        WebPageRequest::StyleSheet sheet;
        sheet.URL = r.text();
        sheet.text = r.text();
        request.styleSheets.push_back(std::move(sheet));
    }
    const size_t pictures = r.count(20, SIZE_MAX);
    for (size_t i = 0; i < pictures && r.ok(); ++i) {
        WebPageRequest::PictureSize picture;
        picture.URL = r.text();
        picture.width = r.length();
        picture.height = r.length();
        request.pictureSizes.push_back(std::move(picture));
    }
    if (!r.done()) return std::nullopt;
    return request;
}

std::string WebPageWire::frame(const WebPageAnswer& answer) {
    Writer w;
    w.u32(kAnswerMark);
    w.u64(answer.page);
    w.f64(answer.width);
    w.f64(answer.height);
    w.u8(answer.cut);
    w.text(answer.title);
    w.u32(static_cast<uint32_t>(answer.inlineScripts.size()));
    for (const auto& script : answer.inlineScripts) w.text(script);
    w.u32(static_cast<uint32_t>(answer.links.size()));
    for (const auto& link : answer.links) {
        w.text(link.href);
        w.text(link.text);
    }
    w.u32(static_cast<uint32_t>(answer.linkAreas.size()));
    for (const auto& area : answer.linkAreas) {
        w.u32(area.link);
        w.rect(area.area);
    }
    w.u32(static_cast<uint32_t>(answer.resources.size()));
    for (const auto& resource : answer.resources) {
        w.u8(static_cast<uint8_t>(resource.kind));
        w.text(resource.URL);
    }
    w.u32(static_cast<uint32_t>(answer.awaitedPictures.size()));
    for (const auto& url : answer.awaitedPictures) w.text(url);
    const WebDrawingList& drawing = answer.drawing;
    w.u32(static_cast<uint32_t>(drawing.fonts.size()));
    for (const auto& font : drawing.fonts) {
        w.text(font.faceName);
        w.i32(font.points);
        w.u32(font.decoration);
        w.i32(font.ascent);
        w.i32(font.descent);
    }
    w.u32(static_cast<uint32_t>(drawing.pictures.size()));
    for (const auto& url : drawing.pictures) w.text(url);
    w.text(drawing.texts);
    w.u32(static_cast<uint32_t>(drawing.backgrounds.size()));
    for (const auto& background : drawing.backgrounds) {
        w.radii(background.radii);
        w.u32(background.picture);
        w.rect(background.clipBox);
        w.rect(background.tile);
        w.u8(static_cast<uint8_t>(background.repeat));
        w.u8(background.root);
    }
    w.u32(static_cast<uint32_t>(drawing.borders.size()));
    for (const auto& borders : drawing.borders) {
        w.radii(borders.radii);
        for (const auto& side : borders.sides) {
            w.i32(side.width);
            w.u8(static_cast<uint8_t>(side.style));
            w.color(side.color);
        }
    }
    w.u32(static_cast<uint32_t>(drawing.clipCorners.size()));
    for (const auto& corners : drawing.clipCorners) w.radii(corners);
    w.u32(static_cast<uint32_t>(drawing.operations.size()));
    for (const auto& op : drawing.operations) writeOperation(w, op);
    return std::move(w).framed();
}

std::optional<WebPageAnswer> WebPageWire::readAnswer(std::string_view message) {
    if (message.size() > kMostAnswerBytes) return std::nullopt;
    Reader r(message);
    if (r.u32() != kAnswerMark) return std::nullopt;
    WebPageAnswer answer;
    answer.page = r.u64();
    answer.width = r.length();
    answer.height = r.length();
    answer.cut = r.flag();
    answer.title = r.text();
    const size_t scripts = r.count(4, kMostScripts);
    for (size_t i = 0; i < scripts && r.ok(); ++i) answer.inlineScripts.push_back(r.text());
    const size_t links = r.count(8, kMostLinks);
    for (size_t i = 0; i < links && r.ok(); ++i) {
        WebPageAnswer::Link link;
        link.href = r.text();
        link.text = r.text();
        answer.links.push_back(std::move(link));
    }
    const size_t areas = r.count(20, kMostLinkAreas);
    for (size_t i = 0; i < areas && r.ok(); ++i) {
        WebPageAnswer::LinkArea area;
        area.link = r.u32();
        if (area.link >= answer.links.size()) r.fail();
        area.area = r.rect();
        answer.linkAreas.push_back(area);
    }
    const size_t resources = r.count(5, kMostResources);
    for (size_t i = 0; i < resources && r.ok(); ++i) {
        WebPageAnswer::Resource resource;
        resource.kind = r.kind<WebPageAnswer::ResourceKind>(1, 2);
        resource.URL = r.text();
        answer.resources.push_back(std::move(resource));
    }
    const size_t awaited = r.count(4, kMostResources);
    for (size_t i = 0; i < awaited && r.ok(); ++i) answer.awaitedPictures.push_back(r.text());
    WebDrawingList& drawing = answer.drawing;
    const size_t fonts = r.count(20, kMostFonts);
    for (size_t i = 0; i < fonts && r.ok(); ++i) {
        WebDrawingList::Font font;
        font.faceName = r.text();
        font.points = r.i32();
        font.decoration = r.u32();
        font.ascent = r.i32();
        font.descent = r.i32();
        // A face the app can load at a size it draws: a point to a few thousand.
        if (font.points < 1 || font.points > 4096 || font.decoration > 7 || font.ascent < 0 || font.descent < 0 ||
            font.ascent > 8 * font.points + 8 || font.descent > 8 * font.points + 8)
            r.fail();
        drawing.fonts.push_back(std::move(font));
    }
    const size_t pictures = r.count(4, kMostPictures);
    for (size_t i = 0; i < pictures && r.ok(); ++i) drawing.pictures.push_back(r.text());
    drawing.texts = r.text();
    const auto picture = [&] {
        const uint32_t index = r.u32();
        if (index != WebDrawingList::kNoPicture && index >= drawing.pictures.size()) r.fail();
        return index;
    };
    const size_t backgrounds = r.count(32 + 4 + 32 + 2, kMostOperations);
    drawing.backgrounds.reserve(backgrounds);
    for (size_t i = 0; i < backgrounds && r.ok(); ++i) {
        WebDrawingList::Background background;
        background.radii = r.radii();
        background.picture = picture();
        background.clipBox = r.rect();
        background.tile = r.rect();
        background.repeat = r.kind<WebDrawingList::Repeat>(0, static_cast<uint8_t>(WebDrawingList::Repeat::None));
        background.root = r.flag();
        drawing.backgrounds.push_back(background);
    }
    const size_t borders = r.count(32 + 4 * 9, kMostOperations);
    drawing.borders.reserve(borders);
    for (size_t i = 0; i < borders && r.ok(); ++i) {
        WebDrawingList::Borders box;
        box.radii = r.radii();
        for (auto& side : box.sides) {
            side.width = r.i32();
            side.style = r.kind<WebDrawingList::BorderStyle>(0, static_cast<uint8_t>(WebDrawingList::BorderStyle::Solid));
            side.color = r.color();
        }
        drawing.borders.push_back(box);
    }
    const size_t clips = r.count(32, kMostOperations);
    drawing.clipCorners.reserve(clips);
    for (size_t i = 0; i < clips && r.ok(); ++i) drawing.clipCorners.push_back(r.radii());
    const size_t operations = r.count(kOperationBytes, kMostOperations);
    drawing.operations.reserve(operations);
    for (size_t i = 0; i < operations && r.ok(); ++i) drawing.operations.push_back(readOperation(r, drawing));
    if (!r.done()) return std::nullopt;
    return answer;
}
