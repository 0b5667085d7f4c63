/*
 * Packs web page requests, page answers, picture requests and bitmap heads into byte messages, and
 * unpacks them with their values checked. A frame is a four-byte length, then a four-byte mark
 * naming the message's kind, then the fields in a fixed order, with numbers little-endian and
 * texts behind their length. Writer builds the frames and Reader takes messages apart without the
 * length in front, so each frame function and its read function must name the same fields in the
 * same order. One bad value spoils the Reader, and the read function then returns nothing. An
 * answer is therefore checked before it is framed, and cut down first if the reader would refuse
 * it.
 */
#include "platform/webpage/WebPageWire.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The marks go out lowest byte first, so 0x31515750 travels as 50 57 51 31, which is the text
// beside it. Each read function compares its mark before it reads another field.
constexpr uint32_t kRequestMark = 0x31515750;   // "PWQ1"
constexpr uint32_t kAnswerMark = 0x31415750;    // "PWA1"
constexpr uint32_t kPictureMark = 0x31445750;   // "PWD1"
constexpr uint32_t kBitmapMark = 0x31425750;    // "PWB1"

// Shifts make the result independent of the host's byte order and of alignment: 02 01 00 00 gives
// 258. The cast to uint8_t keeps a negative char from filling the higher bytes with ones.
uint32_t littleEndian32(const char* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return value;
}

// NaN fails both comparisons and so is no length.
bool isLength(double value) { return value >= 0 && value <= WebPageLimits::kMostLength; }

// Gathers a message's fields in memory. The length in front can be known only when the last field
// is in, so framed() adds it at the end.
class Writer {
public:
    void u8(uint8_t value) { out_ += static_cast<char>(value); }
    void u16(uint16_t value) {
        u8(static_cast<uint8_t>(value & 0xFF));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value) {
        for (int i = 0; i < 4; ++i) out_ += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    void u64(uint64_t value) {
        for (int i = 0; i < 8; ++i) out_ += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    // The double goes as its bit pattern, so it comes back exactly, NaN included. Ranges are
    // checked elsewhere, by the reading side and by readsWhole.
    void f64(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u64(bits);
    }
    // The length counts bytes, not characters, and no terminator follows, so zero bytes inside the
    // text survive.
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
    // Eight numbers of four bytes, the 32 that kCornersBytes stands for. Reader::radii names the
    // corners in the same order, clockwise from the top left.
    void radii(const WebDrawingList::Radii& r) {
        for (const int32_t v : {r.topLeftX, r.topLeftY, r.topRightX, r.topRightY, r.bottomRightX, r.bottomRightY,
                                r.bottomLeftX, r.bottomLeftY})
            i32(v);
    }
    // The message in its frame.
    std::string framed() && {
        // The length leaves out its own four bytes: a message of 10 bytes becomes a frame of 14
        // that starts with 0A 00 00 00.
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
    // Only points into the caller's bytes, which must outlive the reader. What text() returns is a
    // copy and may be kept.
    explicit Reader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool ok() const { return ok_; }
    // Bytes left over count as a failure too, so a message longer than its fields is refused just
    // as a shorter one is.
    bool done() const { return ok_ && at_ == end_; }
    void fail() { ok_ = false; }

    uint8_t u8() {
        // take() has already moved past the byte, so it lies just behind at_. The wider reads
        // index backwards in the same way.
        if (!take(1)) return 0;
        return static_cast<uint8_t>(at_[-1]);
    }
    uint16_t u16() {
        // The low byte needs a statement of its own: the operands of | may be evaluated in either
        // order, and two calls in one expression could swap the bytes.
        const uint8_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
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
    // A length within [0, WebPageLimits::kMostLength].
    double length() {
        // The caller gets 0 in place of a refused value, so no NaN or negative length gets into
        // its fields even before it looks at ok().
        const double value = f64();
        if (!isLength(value)) fail();
        return ok_ ? value : 0;
    }
    bool flag() {
        // Only 0 and 1 are flags; a 2 spoils the message instead of passing for true.
        const uint8_t value = u8();
        if (value > 1) fail();
        return value == 1;
    }
    std::string text() {
        const uint32_t size = u32();
        // The size is held against the bytes that are left before the string is made, so a false
        // length of 4 billion in a short message allocates nothing.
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
        // With 100 bytes left and entries of at least 20, a count of 5 passes and 6 spoils.
        // Dividing the remainder avoids a product that could overflow. The bound also keeps the
        // reserve() calls in readAnswer in proportion to the message. `smallest` must not be zero,
        // and a failed count of 0 makes the caller's loop run no turns.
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
        // The range is checked before the cast, and a refused value is replaced by `first`, so the
        // caller does not hold a number outside the range it asked for.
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
        // Compares with what is left rather than moving at_ first, so at_ does not pass end_. A
        // failed take leaves at_ where it was, and ok_ stays false from then on.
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

// What each part of an answer takes of its message.
constexpr size_t kAnswerHeadBytes = 4 + 8 + 8 + 8 + 1;   // mark, page, width, height, cut
// A table's count and a text's length both take four bytes. This size and those below must follow
// what frameAsIs writes: a field added there but not here would make readsWhole count too few
// bytes.
constexpr size_t kCountBytes = 4;
constexpr size_t kPageTables = 5;      // scripts, links, link areas, resources, awaited pictures
constexpr size_t kDrawingTables = 7;   // fonts, pictures, texts, backgrounds, borders, clips, operations
constexpr size_t kLinkAreaBytes = 4 + 16;
constexpr size_t kFontBytes = 4 * 4;   // besides its name
// Corners, picture index, clip box, tile, repeat and root flag: 70 bytes.
constexpr size_t kBackgroundBytes = 32 + 4 + 16 + 16 + 1 + 1;
// Corners, then a width, a style and a colour for each of four sides: 32 + 4 * 9 = 68 bytes.
constexpr size_t kBordersBytes = 32 + 4 * (4 + 1 + 4);
constexpr size_t kCornersBytes = 32;
// Kind, detail, lead, index, box, colour, and the start and length of the text: 36 bytes, in
// writeOperation's order.
constexpr size_t kOperationBytes = 1 + 1 + 2 + 4 + 16 + 4 + 4 + 4;

size_t textBytes(std::string_view text) { return kCountBytes + text.size(); }

// A face the app can load at a size it draws: a point to a few thousand.
bool isDrawable(const List::Font& font) {
    // At 12 points the ascent and the descent may each be up to 8 * 12 + 8 = 104. The points are
    // bounded first, so the products after them cannot overflow. Both readsWhole and readAnswer
    // use this test, so the two sides agree on what a font may be.
    return font.points >= 1 && font.points <= 4096 && font.decoration <= 7 && font.ascent >= 0 && font.descent >= 0 &&
           font.ascent <= 8 * font.points + 8 && font.descent <= 8 * font.points + 8;
}

// Must agree with readAnswer, which takes the kinds numbered 1 and 2. A kind accepted here and
// refused there would cost the reader the whole answer.
bool isKnown(WebPageAnswer::ResourceKind kind) {
    return kind == WebPageAnswer::ResourceKind::Picture || kind == WebPageAnswer::ResourceKind::StyleSheet;
}
// Takes Text as the lowest kind and EndClip as the highest, the same range readOperation allows. A
// new kind outside them would be refused on both sides.
bool isKnown(List::Kind kind) {
    return static_cast<uint8_t>(kind) >= static_cast<uint8_t>(List::Kind::Text) &&
           static_cast<uint8_t>(kind) <= static_cast<uint8_t>(List::Kind::EndClip);
}
// `pictures` is the size of the picture table in the background's own list. An index means
// something only with that table, which is why fittedDrawing renumbers it.
bool isKnown(const List::Background& background, size_t pictures) {
    return (background.picture == List::kNoPicture || background.picture < pictures) &&
           static_cast<uint8_t>(background.repeat) <= static_cast<uint8_t>(List::Repeat::None);
}
bool isKnown(const List::Borders& borders) {
    return std::all_of(std::begin(borders.sides), std::end(borders.sides), [](const List::Side& side) {
        return static_cast<uint8_t>(side.style) <= static_cast<uint8_t>(List::BorderStyle::Solid);
    });
}

// Whether the operation's index and run of text lie within the list's tables, and its detail is one
// of its kind's.
bool liesWithin(const List::Operation& op, const List& list) {
    // There is no default case: a kind outside the enumeration falls through to the false at the
    // end.
    switch (op.kind) {
        case List::Kind::Text:
            // The start is checked first, so the subtraction cannot wrap, and no sum of two 32-bit
            // numbers is needed. With 100 bytes of text, a run of 10 from 90 passes and one of 11
            // does not.
            return op.index < list.fonts.size() && op.text <= list.texts.size() && op.textLength <= list.texts.size() - op.text &&
                   op.lead < List::kLeadUnits;
        case List::Kind::Background: return op.index < list.backgrounds.size();
        case List::Kind::Borders: return op.index < list.borders.size();
        case List::Kind::ListMarker:
            return (op.index == List::kNoPicture || op.index < list.pictures.size()) &&
                   op.detail <= static_cast<uint8_t>(List::Marker::Square);
        // The detail is a set of two flags, so the bound is both of them together, and none set
        // passes too.
        case List::Kind::Clip: return op.index < list.clipCorners.size() && op.detail <= (List::Across | List::Down);
        case List::Kind::EndClip: return true;
    }
    return false;
}

void writeOperation(Writer& w, const List::Operation& op) {
    w.u8(static_cast<uint8_t>(op.kind));
    w.u8(op.detail);
    w.u16(op.lead);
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
    // The fields come in writeOperation's order. The tables of `list` must be complete by now,
    // which is why the operations are the last part of an answer.
    op.kind = r.kind<List::Kind>(static_cast<uint8_t>(List::Kind::Text), static_cast<uint8_t>(List::Kind::EndClip));
    op.detail = r.u8();
    op.lead = r.u16();
    op.index = r.u32();
    op.box = r.rect();
    op.color = r.color();
    op.text = r.u32();
    op.textLength = r.u32();
    if (r.ok() && !liesWithin(op, list)) r.fail();
    return op;
}

size_t drawingBytes(const List& list) {
    // The exact bytes frameAsIs writes for the drawing. The length in front of the texts is among
    // the seven counts, so only the characters are added for them.
    size_t bytes = kDrawingTables * kCountBytes + list.texts.size() + list.backgrounds.size() * kBackgroundBytes +
                   list.borders.size() * kBordersBytes + list.clipCorners.size() * kCornersBytes +
                   list.operations.size() * kOperationBytes;
    for (const auto& font : list.fonts) bytes += textBytes(font.faceName) + kFontBytes;
    for (const auto& url : list.pictures) bytes += textBytes(url);
    return bytes;
}

// Whether the app reads the answer back as it is: every table within its most, every value one the
// app takes, and all of it within the bytes an answer may have.
bool readsWhole(const WebPageAnswer& answer) {
    const List& list = answer.drawing;
    // From here on the tests mirror readAnswer's own. A check added there needs its twin here, or
    // an answer would be sent that the other side throws away. The cheap counts come before the
    // walks through the tables.
    if (!isLength(answer.width) || !isLength(answer.height) || answer.inlineScripts.size() > WebPageWire::kMostScripts ||
        answer.links.size() > WebPageWire::kMostLinks || answer.linkAreas.size() > WebPageWire::kMostLinkAreas ||
        answer.resources.size() > WebPageWire::kMostResources ||
        answer.awaitedPictures.size() > WebPageWire::kMostResources || list.fonts.size() > WebPageWire::kMostFonts ||
        list.pictures.size() > WebPageWire::kMostPictures || list.backgrounds.size() > WebPageWire::kMostOperations ||
        list.borders.size() > WebPageWire::kMostOperations || list.clipCorners.size() > WebPageWire::kMostOperations ||
        list.operations.size() > WebPageWire::kMostOperations)
        return false;
    // Counts the message without its length in front, which is also what readAnswer holds against
    // kMostAnswerBytes.
    size_t bytes = kAnswerHeadBytes + textBytes(answer.title) + kPageTables * kCountBytes +
                   answer.linkAreas.size() * kLinkAreaBytes + drawingBytes(list);
    for (const auto& script : answer.inlineScripts) bytes += textBytes(script);
    for (const auto& link : answer.links) bytes += textBytes(link.href) + textBytes(link.text);
    for (const auto& resource : answer.resources) bytes += 1 + textBytes(resource.URL);
    for (const auto& url : answer.awaitedPictures) bytes += textBytes(url);
    if (bytes > WebPageWire::kMostAnswerBytes) return false;
    // Every index is held against the table it points into, and every enumeration and font against
    // the values the reader takes.
    return std::all_of(answer.linkAreas.begin(), answer.linkAreas.end(),
                       [&](const auto& area) { return area.link < answer.links.size(); }) &&
           std::all_of(answer.resources.begin(), answer.resources.end(), [](const auto& r) { return isKnown(r.kind); }) &&
           std::all_of(list.fonts.begin(), list.fonts.end(), isDrawable) &&
           std::all_of(list.backgrounds.begin(), list.backgrounds.end(),
                       [&](const auto& background) { return isKnown(background, list.pictures.size()); }) &&
           std::all_of(list.borders.begin(), list.borders.end(), [](const auto& borders) { return isKnown(borders); }) &&
           std::all_of(list.operations.begin(), list.operations.end(),
                       [&](const auto& op) { return isKnown(op.kind) && liesWithin(op, list); });
}

// The drawing as far as `bytes` and the tables' maxima hold it: its operations in the order they are
// drawn, up to the first that does not fit or is not one the app draws (what was drawn first, and
// what it was drawn over, stays), each with the entries of the tables it uses.
List fittedDrawing(const List& whole, size_t bytes) {
    List list;
    // An empty drawing still writes its seven counts, 28 bytes, so they are set aside before any
    // operation is weighed.
    if (bytes < kDrawingTables * kCountBytes) return list;
    bytes -= kDrawingTables * kCountBytes;
    // Where each entry of the whole list's tables went in this one.
    constexpr uint32_t kNotYet = UINT32_MAX;
    // One slot for each entry of the whole list, holding its new index once it is copied. Entries
    // no kept operation uses are left out, so indices change: if font 5 is the first one used, it
    // becomes font 0.
    std::vector<uint32_t> fonts(whole.fonts.size(), kNotYet), pictures(whole.pictures.size(), kNotYet),
        backgrounds(whole.backgrounds.size(), kNotYet), borders(whole.borders.size(), kNotYet),
        corners(whole.clipCorners.size(), kNotYet);
    for (const List::Operation& op : whole.operations) {
        // Stops rather than skips, so what is kept is an unbroken beginning of the drawing. The
        // liesWithin check also makes the lookups by op.index below stay within the tables.
        if (list.operations.size() >= WebPageWire::kMostOperations || !isKnown(op.kind) || !liesWithin(op, whole)) break;
        // What the operation adds: itself, its text, and the entries it is the first to use.
        size_t more = kOperationBytes;
        bool fits = true;
        uint32_t picture = List::kNoPicture;   // in the whole list's pictures
        switch (op.kind) {
            case List::Kind::Text:
                // A font is paid for by the first operation that uses it. With a face name of 5
                // bytes, a first run of 10 bytes costs 36 + 25 + 10 = 71, and a second such run in
                // that font 46.
                if (fonts[op.index] == kNotYet) {
                    fits = isDrawable(whole.fonts[op.index]) && list.fonts.size() < WebPageWire::kMostFonts;
                    more += textBytes(whole.fonts[op.index].faceName) + kFontBytes;
                }
                // Charged each time, even when two operations share a run, because the text is
                // copied again for each.
                more += op.textLength;
                break;
            case List::Kind::Background:
                // Backgrounds, borders and corners need no check against a maximum here: each kept
                // operation adds at most one entry, and the operations themselves stop at
                // kMostOperations.
                if (backgrounds[op.index] == kNotYet) {
                    fits = isKnown(whole.backgrounds[op.index], whole.pictures.size());
                    picture = whole.backgrounds[op.index].picture;
                    more += kBackgroundBytes;
                }
                break;
            case List::Kind::Borders:
                if (borders[op.index] == kNotYet) {
                    fits = isKnown(whole.borders[op.index]);
                    more += kBordersBytes;
                }
                break;
            // A marker names its picture directly, without a table entry between. With kNoPicture
            // there is nothing more to pay for.
            case List::Kind::ListMarker: picture = op.index; break;
            case List::Kind::Clip:
                if (corners[op.index] == kNotYet) more += kCornersBytes;
                break;
            case List::Kind::EndClip: break;
        }
        // `fits` must be tested first: it is false for a background whose picture index is out of
        // range, and that index would otherwise be looked up in `pictures`.
        const bool newPicture = fits && picture != List::kNoPicture && pictures[picture] == kNotYet;
        if (newPicture) {
            fits = list.pictures.size() < WebPageWire::kMostPictures;
            more += textBytes(whole.pictures[picture]);
        }
        // Nothing has been copied yet, so an operation that is refused leaves no unused entries
        // behind in the list.
        if (!fits || more > bytes) break;
        bytes -= more;

        // The picture goes in before its background, which needs the picture's new index below.
        if (newPicture) {
            pictures[picture] = static_cast<uint32_t>(list.pictures.size());
            list.pictures.push_back(whole.pictures[picture]);
        }
        List::Operation kept = op;
        // Gives an entry's index in the new table, copying the entry there on its first use. Later
        // uses get the same index and add nothing.
        const auto place = [](std::vector<uint32_t>& where, uint32_t index, auto& table, const auto& entry) {
            if (where[index] == kNotYet) {
                where[index] = static_cast<uint32_t>(table.size());
                table.push_back(entry);
            }
            return where[index];
        };
        switch (op.kind) {
            case List::Kind::Text:
                kept.index = place(fonts, op.index, list.fonts, whole.fonts[op.index]);
                // The run starts where the kept texts end so far. With 30 bytes already kept, a
                // run of 20 that stood at 500 now stands at 30, and its length is unchanged.
                kept.text = static_cast<uint32_t>(list.texts.size());
                list.texts.append(whole.textOf(op));
                break;
            case List::Kind::Background: {
                List::Background background = whole.backgrounds[op.index];
                // The whole list's table is left as it is; only this copy is renumbered. The
                // picture has its new index by now, from this operation or an earlier one.
                if (background.picture != List::kNoPicture) background.picture = pictures[background.picture];
                kept.index = place(backgrounds, op.index, list.backgrounds, background);
                break;
            }
            case List::Kind::Borders: kept.index = place(borders, op.index, list.borders, whole.borders[op.index]); break;
            case List::Kind::ListMarker:
                if (op.index != List::kNoPicture) kept.index = pictures[op.index];
                break;
            case List::Kind::Clip: kept.index = place(corners, op.index, list.clipCorners, whole.clipCorners[op.index]); break;
            case List::Kind::EndClip: break;
        }
        list.operations.push_back(kept);
    }
    return list;
}

// The answer cut to what the app reads: its page's parts (title, scripts, links and the areas of
// those kept, resources, awaited pictures) each as far as its table's most and its share of the
// bytes go, in the order written, then the drawing within what they leave. The page's parts have
// at least half of the bytes, more where the drawing needs less.
WebPageAnswer fitted(const WebPageAnswer& whole) {
    WebPageAnswer answer;
    answer.page = whole.page;
    // clamp would hand NaN back unchanged, since every comparison with it is false, so NaN is
    // turned into 0 first.
    const auto held = [](double length) { return std::isnan(length) ? 0 : std::clamp(length, 0.0, WebPageLimits::kMostLength); };
    answer.width = held(whole.width);
    answer.height = held(whole.height);
    // Set even if it turns out that only a bad value was dropped: the reader learns that this is
    // not the answer as it was made.
    answer.cut = true;

    // The head and the five counts are written whatever is kept, so their 29 + 20 bytes come off
    // first. The title's own length is paid for with the title.
    size_t bytes = WebPageWire::kMostAnswerBytes - kAnswerHeadBytes - kPageTables * kCountBytes;
    const size_t drawing = drawingBytes(whole.drawing);
    // With 1000 bytes to share, a drawing of 300 leaves the page's parts 700, and one of 800
    // leaves them 500. The comparison keeps the subtraction from wrapping when the drawing alone
    // is larger than the whole.
    size_t pageBytes = std::max(bytes / 2, bytes > drawing ? bytes - drawing : 0);
    // Pays from both sums or, when the page's share is too small, from neither. What the page's
    // parts do not use thus stays in `bytes` for the drawing.
    const auto take = [&](size_t more) {
        if (more > pageBytes) return false;
        pageBytes -= more;
        bytes -= more;
        return true;
    };
    if (!take(textBytes(whole.title))) {
        // As much of it as fits, in whole characters.
        size_t length = pageBytes > kCountBytes ? pageBytes - kCountBytes : 0;
        while (length > 0 && (static_cast<unsigned char>(whole.title[length]) & 0xC0) == 0x80) --length;
        // The loop has moved the cut back while the first byte left out was a UTF-8 continuation
        // byte, one of the form 10xxxxxx. If the cut fell between C3 and A9, the two bytes of one
        // character, C3 is left out as well.
        answer.title = whole.title.substr(0, length);
        take(textBytes(answer.title));
    } else {
        answer.title = whole.title;
    }
    // Ends at the first script that does not fit, even if a shorter one follows, so the kept
    // scripts are the first ones in their order.
    for (const auto& script : whole.inlineScripts) {
        if (answer.inlineScripts.size() >= WebPageWire::kMostScripts || !take(textBytes(script))) break;
        answer.inlineScripts.push_back(script);
    }
    // Keeping an unbroken beginning matters here: areas name links by index, and the indices of
    // the kept links stay right without renumbering.
    for (const auto& link : whole.links) {
        if (answer.links.size() >= WebPageWire::kMostLinks || !take(textBytes(link.href) + textBytes(link.text))) break;
        answer.links.push_back(link);
    }
    for (const auto& area : whole.linkAreas) {
        // Passes over the area instead of stopping, since a later area may belong to a link that
        // was kept.
        if (area.link >= answer.links.size()) continue;
        if (answer.linkAreas.size() >= WebPageWire::kMostLinkAreas || !take(kLinkAreaBytes)) break;
        answer.linkAreas.push_back(area);
    }
    for (const auto& resource : whole.resources) {
        // A resource of a kind the reader refuses is dropped alone; those after it still get their
        // turn.
        if (!isKnown(resource.kind)) continue;
        if (answer.resources.size() >= WebPageWire::kMostResources || !take(1 + textBytes(resource.URL))) break;
        answer.resources.push_back(resource);
    }
    for (const auto& url : whole.awaitedPictures) {
        if (answer.awaitedPictures.size() >= WebPageWire::kMostResources || !take(textBytes(url))) break;
        answer.awaitedPictures.push_back(url);
    }
    // `bytes` now holds the drawing's share and whatever the page's parts left of theirs.
    answer.drawing = fittedDrawing(whole.drawing, bytes);
    return answer;
}

}  // namespace

uint32_t WebPageWire::frameLength(const char header[kHeaderBytes]) { return littleEndian32(header); }

// A message framed without its payload, opened where the payload's length stands (`at`, an empty
// one's): the frame's length and the payload's written for `payload` bytes, and the parts that go
// before and after them.
WebPageWire::FrameParts WebPageWire::openedAt(std::string whole, size_t at, size_t payload) {
    // Overwrites four bytes in place, so the frame keeps its size and the fields around them do
    // not move.
    const auto put = [&](size_t offset, uint64_t value) {
        for (int i = 0; i < 4; ++i) whole[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    // `at` counts from the start of the frame, its header included. For a payload of 1000 bytes, a
    // message of 36 bytes gets the length 1036, and the field at `at` gets 1000.
    put(0, whole.size() - kHeaderBytes + payload);
    put(at, payload);
    FrameParts parts;
    // The first part ends just behind the payload's length. Sent in the order before, payload,
    // after, the pieces make the same bytes as a frame with the payload inside.
    parts.before = whole.substr(0, at + 4);
    parts.after = whole.substr(at + 4);
    return parts;
}

std::string WebPageWire::frame(const WebPictureRequest& request) {
    Writer w;
    w.u32(kPictureMark);
    w.u32(request.width);
    w.u32(request.height);
    w.u64(request.maximumPixels);
    w.f64(request.cpuSeconds);
    // Must stay the last field: frameAround looks for its length in the last four bytes of the
    // frame.
    w.text(request.bytes);
    return std::move(w).framed();
}

WebPageWire::FrameParts WebPageWire::frameAround(const WebPictureRequest& request, size_t pictureBytes) {
    WebPictureRequest without = request;
    without.bytes.clear();
    std::string whole = frame(without);
    // The bytes come last: their length is the last field before them.
    const size_t at = whole.size() - 4;
    // `at` was taken from the size before `whole` is moved away. No field follows the bytes, so
    // the part after them is empty.
    return openedAt(std::move(whole), at, pictureBytes);
}

bool WebPageWire::isPictureRequest(std::string_view message) {
    // The size is tested before four bytes are read, so an empty or very short message is simply
    // not a picture request. The message starts at its mark, without the frame's length.
    return message.size() >= 4 && littleEndian32(message.data()) == kPictureMark;
}

std::optional<WebPictureRequest> WebPageWire::readPictureRequest(std::string_view message) {
    if (message.size() > kMostPictureRequestBytes) return std::nullopt;
    Reader r(message);
    if (r.u32() != kPictureMark) return std::nullopt;
    WebPictureRequest request;
    request.width = r.u32();
    request.height = r.u32();
    request.maximumPixels = r.u64();
    request.cpuSeconds = r.f64();
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(request.cpuSeconds > 0 && request.cpuSeconds <= 3600)) r.fail();
    // One side is widened before the multiplication: 65536 by 65536 is 2 to the 32nd, which would
    // be 0 in 32 bits and pass any maximum.
    if (request.width == 0 || request.height == 0 || uint64_t{request.width} * request.height > request.maximumPixels) r.fail();
    request.bytes = r.text();
    if (!r.done()) return std::nullopt;
    return request;
}

std::string WebPageWire::bitmapHead(BitmapHead head) {
    Writer w;
    w.u32(kBitmapMark);
    w.u32(head.width);
    w.u32(head.height);
    std::string framed = std::move(w).framed();
    // The frame counts the pixels that follow the head.
    const uint64_t length = kBitmapHeadBytes + uint64_t{head.width} * head.height * 4;
    // Replaces the length that framed() wrote, which covered the head alone. The pixels, four
    // bytes each, are not added here: whoever sends the head must send them right behind it.
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>(length >> (8 * i) & 0xFF);
    return framed;
}

// Needs just the mark, so the kind of message can be told before the rest of the head is read.
bool WebPageWire::isBitmapMark(const char mark[4]) { return littleEndian32(mark) == kBitmapMark; }

std::optional<WebPageWire::BitmapHead> WebPageWire::readBitmapHead(const char head[kBitmapHeadBytes], uint32_t length) {
    if (littleEndian32(head) != kBitmapMark) return std::nullopt;
    const BitmapHead read{littleEndian32(head + 4), littleEndian32(head + 8)};
    // Both sides may be zero, a bitmap without pixels, but one zero side beside another that is
    // not is refused.
    if ((read.width == 0) != (read.height == 0)) return std::nullopt;
    if (uint64_t{length} != kBitmapHeadBytes + uint64_t{read.width} * read.height * 4) return std::nullopt;
    return read;
}

std::string WebPageWire::frame(const WebPageRequest& request) {
    Writer w;
    // frameAround counts its way past the mark, page, address and encoding to the markup's length,
    // so a field added or moved before the markup changes its sum as well.
    w.u32(kRequestMark);
    w.u64(request.page);
    w.text(request.URL);
    w.text(request.encoding);
    w.text(request.html);
    for (const double v : {request.viewportWidth, request.viewportHeight, request.screenWidth, request.screenHeight,
                           request.screenScale})
        w.f64(v);
    const WebPageLimits& limits = request.limits;
    // Every count is widened to 64 bits, so the message does not depend on the types of the
    // fields. readRequest checks that each one fits when it narrows it again.
    for (const uint64_t v : {uint64_t(limits.elements), uint64_t(limits.textBytes), uint64_t(limits.tableCells),
                             uint64_t(limits.fonts), uint64_t(limits.fontSize), uint64_t(limits.imports)})
        w.u64(v);
    w.f64(limits.cpuSeconds);
    w.f64(limits.pageCpuSeconds);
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
    // With an address of 20 bytes and an encoding of 5, the length stands 45 bytes behind the
    // header. The sizes, limits, style sheets and pictures follow the markup, so here the second
    // part is not empty.
    return openedAt(std::move(whole), at, htmlBytes);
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
    // The negated range refuses NaN as well as scales below 1 or above 4.
    if (!(request.screenScale >= 1 && request.screenScale <= 4)) r.fail();
    WebPageLimits& limits = request.limits;
    // Each limit as the process holds it: a count past what its type holds is no limit anyone set.
    const auto count = [&](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        // Compared in 64 bits before the cast, which could otherwise cut a huge number down to a
        // small, believable one. For a 32-bit int field, 2147483647 passes and 2147483648 spoils
        // the message.
        const uint64_t value = r.u64();
        if (value > static_cast<uint64_t>(std::numeric_limits<Field>::max())) r.fail();
        field = static_cast<Field>(value);
    };
    count(limits.elements);
    count(limits.textBytes);
    count(limits.tableCells);
    count(limits.fonts);
    count(limits.fontSize);
    count(limits.imports);
    // Seconds a process can be given: some, and no more than an hour.
    for (double* seconds : {&limits.cpuSeconds, &limits.pageCpuSeconds}) {
        *seconds = r.f64();
        if (!(*seconds > 0 && *seconds <= 3600)) r.fail();
    }
    request.cutShort = r.flag();
    // A style sheet takes at least 8 bytes, the lengths of two empty texts. There is no maximum
    // besides the one the message's size sets.
    const size_t sheets = r.count(8, SIZE_MAX);
    // The test of r.ok() ends the loop at the first bad entry; without it the remaining turns
    // would add empty sheets.
    for (size_t i = 0; i < sheets && r.ok(); ++i) {
        WebPageRequest::StyleSheet sheet;
        sheet.URL = r.text();
        sheet.text = r.text();
        request.styleSheets.push_back(std::move(sheet));
    }
    // A text's length and two doubles: 4 + 8 + 8 bytes at least.
    const size_t pictures = r.count(20, SIZE_MAX);
    for (size_t i = 0; i < pictures && r.ok(); ++i) {
        WebPageRequest::PictureSize picture;
        picture.URL = r.text();
        picture.width = r.length();
        picture.height = r.length();
        request.pictureSizes.push_back(std::move(picture));
    }
    // The failures noted along the way take effect here, so no half-read request reaches the
    // caller.
    if (!r.done()) return std::nullopt;
    return request;
}

std::string WebPageWire::frame(const WebPageAnswer& answer) {
    // readAnswer gives up the whole message for a single bad value or one entry too many, so a cut
    // answer that can be read is sent in place of a whole one that cannot.
    if (!readsWhole(answer)) return frameAsIs(fitted(answer));
    return frameAsIs(answer);
}

std::string WebPageWire::frameAsIs(const WebPageAnswer& answer) {
    Writer w;
    // Checks nothing itself: every count and index must already have passed readsWhole or come
    // from fitted.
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
    // Tables come before what refers to them: pictures before backgrounds, and all of them before
    // the operations, so the reader can check an index as soon as it meets it.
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
        // No count is written for the sides, as their number is fixed; kBordersBytes and the
        // reader count on four.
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
    // The first argument to each count below is the size of the smallest entry: 4 for an empty
    // text, 8 for a link's two, 20 for an area's index and box, 5 for a resource's kind and
    // address.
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
        // Possible here because the links were read before their areas. With no links, every area
        // is refused.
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
    // 20 is an empty face name's length and the four numbers behind it.
    const size_t fonts = r.count(20, kMostFonts);
    for (size_t i = 0; i < fonts && r.ok(); ++i) {
        WebDrawingList::Font font;
        font.faceName = r.text();
        font.points = r.i32();
        font.decoration = r.u32();
        font.ascent = r.i32();
        font.descent = r.i32();
        if (!isDrawable(font)) r.fail();
        drawing.fonts.push_back(std::move(font));
    }
    const size_t pictures = r.count(4, kMostPictures);
    for (size_t i = 0; i < pictures && r.ok(); ++i) drawing.pictures.push_back(r.text());
    drawing.texts = r.text();
    // Reads a background's picture index. It looks at the picture table as read so far, so that
    // table must be finished before the first background.
    const auto picture = [&] {
        const uint32_t index = r.u32();
        if (index != WebDrawingList::kNoPicture && index >= drawing.pictures.size()) r.fail();
        return index;
    };
    const size_t backgrounds = r.count(32 + 4 + 32 + 2, kMostOperations);
    // Reserving by a number from the message is bounded, since count() lets through no more
    // entries than the bytes left can hold.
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
    // `drawing` is passed along so that each operation is checked against the tables just read;
    // its own list of operations plays no part in that.
    for (size_t i = 0; i < operations && r.ok(); ++i) drawing.operations.push_back(readOperation(r, drawing));
    if (!r.done()) return std::nullopt;
    return answer;
}
