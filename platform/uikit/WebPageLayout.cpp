#include "platform/uikit/WebPageLayout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>
#include <utility>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebPageResources.h"

namespace {

std::atomic<uint64_t> pagesMade{0};

// A length of the page as a whole number of points within what a layout holds (nothing for NaN).
double wholePoints(double length) {
    if (std::isnan(length)) return 0;
    return std::floor(std::clamp(length, -33'554'431.0, 33'554'431.0));
}

// Until the painter asks for a picture where it draws it, each is decoded whole as soon as it arrives
// and held while the page is, as if the page showed everywhere.
const CGRect kEverywhere = CGRectMake(-33'554'432.0, -33'554'432.0, 67'108'864.0, 67'108'864.0);
const CGSize kWhole = CGSizeMake(std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity());

const std::string kNoText;
const std::vector<std::string> kNoScripts;

}  // namespace

struct WebPageLayout::State : std::enable_shared_from_this<State> {
    enum class Attempt { Whole, CutShort, GivenUp };

    // Asks the page process for the page as it is now, unless a request is under way: then once it
    // has been answered.
    void ask() {
        if (ticket != 0) {
            askAgain = true;
            return;
        }
        if (attempt == Attempt::GivenUp) return;
        askAgain = false;
        WebPageRequest request;
        request.page = page;
        request.URL = url;
        request.encoding = encoding;
        request.viewportWidth = std::clamp(viewport.width, 0.0, 33'554'431.0);
        request.viewportHeight = std::clamp(viewport.height, 0.0, 33'554'431.0);
        const auto& screen = UIScreen::mainScreen();
        request.screenWidth = screen->bounds().size.width;
        request.screenHeight = screen->bounds().size.height;
        request.screenScale = screen->scale();
        request.limits = limits;
        request.limits.cpuSeconds = WebContentProcess::cpuSecondsFor(limits);
        request.cutShort = attempt == Attempt::CutShort;
        for (const auto& sheet : resources->styleSheetsArrived()) request.styleSheets.push_back({sheet.URL, *sheet.text});
        picturesAsked.clear();
        for (const auto& picture : resources->picturesArrived()) {
            request.pictureSizes.push_back({picture.URL, picture.size.width, picture.size.height});
            picturesAsked.insert(picture.URL);
        }
        sheetsAsked = request.styleSheets.size();
        askedWidth = wholePoints(viewport.width);
        ticket = WebContentProcess::shared().send(std::move(request), html, [weak = weak_from_this()](std::shared_ptr<const WebPageAnswer> answer) {
            if (auto self = weak.lock()) self->answered(std::move(answer));
        });
    }

    void answered(std::shared_ptr<const WebPageAnswer> given) {
        ticket = 0;
        if (given && given->page == page) {
            answer = std::move(given);
            painter = std::make_unique<WebPagePainter>(
                std::shared_ptr<const WebDrawingList>(answer, &answer->drawing),
                [weak = std::weak_ptr<WebPageResources>(resources)](const std::string& url) -> std::shared_ptr<UIImage> {
                    auto resources = weak.lock();
                    return resources ? resources->drawable(url, kWhole, kEverywhere) : nullptr;
                });
            awaited = std::unordered_set<std::string>(answer->awaitedPictures.begin(), answer->awaitedPictures.end());
            // What the page names loads now; what has arrived meanwhile and was waited for asks again.
            for (const auto& resource : answer->resources) {
                if (resource.kind == WebPageAnswer::ResourceKind::StyleSheet) resources->styleSheet(resource.URL);
                else resources->image(resource.URL);
            }
            // What arrived after the request was written and is not in the answer: a sheet, or a
            // picture it waited for.
            if (resources->styleSheetsArrived().size() != sheetsAsked) askAgain = true;
            for (const auto& picture : resources->picturesArrived())
                if (!picturesAsked.count(picture.URL) && awaited.count(picture.URL)) askAgain = true;
        } else if (attempt == Attempt::Whole) {
            // The process ended on the page (or answered with nothing to read): once more, cut short,
            // in a fresh one.
            attempt = Attempt::CutShort;
            ask();
            return;
        } else {
            if (attempt != Attempt::GivenUp) {
                std::fprintf(stderr, "The page %s stopped the page process twice: shown empty\n", url.c_str());
            }
            attempt = Attempt::GivenUp;
            gaveUp = true;
            answer.reset();
            painter.reset();
            askAgain = false;
        }
        ++drawingSerial;
        if (askAgain) ask();
        tell();
    }

    void tell() {
        if (!ready) {
            ready = true;
            if (readyCall) {
                const Changed call = readyCall;
                call();
            }
            return;
        }
        if (changedCall) {
            const Changed call = changedCall;
            call();
        }
    }

    void arrived(WebPageResources::Kind kind, const std::string& resource) {
        if (kind == WebPageResources::Kind::StyleSheet) restyle = true;
        if (kind == WebPageResources::Kind::Image) {
            resources->drawable(resource, kWhole, kEverywhere);
            pictureCame = true;
            if (awaited.count(resource)) relayout = true;
        }
        if (kind == WebPageResources::Kind::Drawable) pictureCame = true;
        if (updateQueued) return;
        updateQueued = true;
        // Once for all that arrived in this turn of the loop.
        NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->update();
        });
    }

    void update() {
        updateQueued = false;
        const bool again = restyle || relayout;
        const bool drawn = pictureCame;
        restyle = relayout = pictureCame = false;
        if (again) ask();
        if (drawn && ready) {
            ++drawingSerial;
            if (changedCall) {
                const Changed call = changedCall;
                call();
            }
        }
    }

    uint64_t page = ++pagesMade;
    std::shared_ptr<const std::string> html;   // as it came: never copied on the main thread
    std::string url;
    std::string encoding;
    WebPageLimits limits;
    std::shared_ptr<WebPageResources> resources;
    CGSize viewport;
    double askedWidth = -1;
    uint64_t ticket = 0;
    bool askAgain = false;
    Attempt attempt = Attempt::Whole;
    bool gaveUp = false;
    std::shared_ptr<const WebPageAnswer> answer;
    std::unique_ptr<WebPagePainter> painter;
    std::unordered_set<std::string> awaited;
    size_t sheetsAsked = 0;                          // in the last request
    std::unordered_set<std::string> picturesAsked;   // in the last request
    bool restyle = false;
    bool relayout = false;
    bool pictureCame = false;
    bool updateQueued = false;
    bool ready = false;
    uint64_t drawingSerial = 0;
    Changed readyCall;
    Changed changedCall;
};

WebPageLayout::WebPageLayout(std::shared_ptr<const std::string> html, std::string url, std::string encoding,
                             std::string userAgent, WebPageLimits limits)
    : state_(std::make_shared<State>()) {
    state_->html = html ? std::move(html) : std::make_shared<const std::string>();
    state_->url = url;
    state_->encoding = std::move(encoding);
    state_->limits = limits;
    state_->resources = std::make_shared<WebPageResources>(
        std::move(userAgent), std::move(url), limits,
        [weak = std::weak_ptr<State>(state_)](WebPageResources::Kind kind, const std::string& resource) {
            if (auto state = weak.lock()) state->arrived(kind, resource);
        });
    state_->resources->setShown(kEverywhere);
}

WebPageLayout::~WebPageLayout() {
    if (state_->ticket) WebContentProcess::shared().cancel(state_->ticket);
}

void WebPageLayout::setReady(Changed ready) { state_->readyCall = std::move(ready); }
void WebPageLayout::setChanged(Changed changed) { state_->changedCall = std::move(changed); }
bool WebPageLayout::isReady() const { return state_->ready; }
bool WebPageLayout::isAsking() const { return state_->ticket != 0 || state_->updateQueued; }
uint64_t WebPageLayout::drawingSerial() const { return state_->drawingSerial; }

void WebPageLayout::layOut(CGSize viewport) {
    State& state = *state_;
    state.viewport = viewport;
    // Asked at this width already: answered, or the answer on its way.
    if (wholePoints(viewport.width) == state.askedWidth) return;
    state.ask();
}

CGSize WebPageLayout::size() const {
    const auto& answer = state_->answer;
    return answer ? CGSizeMake(answer->width, answer->height) : CGSizeZero;
}

bool WebPageLayout::cut() const {
    return state_->attempt != State::Attempt::Whole || (state_->answer && state_->answer->cut);
}

WebPagePainter::Painted WebPageLayout::draw(CGContext& context, CGRect rect, const WebPagePainter::Budget& budget) {
    if (!state_->painter || CGRectIsEmpty(rect)) return {};
    return state_->painter->paint(context, rect, budget);
}

std::optional<std::string> WebPageLayout::linkAtPoint(CGPoint point) const {
    const auto& answer = state_->answer;
    if (!answer || !std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    const double x = std::floor(point.x), y = std::floor(point.y);
    for (auto area = answer->linkAreas.rbegin(); area != answer->linkAreas.rend(); ++area) {
        const auto& r = area->area;
        if (x >= r.x && y >= r.y && x < double(r.x) + r.width && y < double(r.y) + r.height) return answer->links[area->link].href;
    }
    return std::nullopt;
}

std::optional<std::string> WebPageLayout::hrefOfLinkWithText(const std::string& text) const {
    const auto& answer = state_->answer;
    if (!answer) return std::nullopt;
    // As the page gives it: white space collapsed and trimmed.
    std::string wanted;
    bool space = false;
    for (const char c : text) {
        const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (white) {
            space = !wanted.empty();
            continue;
        }
        if (space) wanted += ' ';
        space = false;
        wanted += c;
    }
    for (const auto& link : answer->links)
        if (link.text == wanted) return link.href;
    return std::nullopt;
}

const std::string& WebPageLayout::title() const { return state_->answer ? state_->answer->title : kNoText; }

const std::vector<std::string>& WebPageLayout::inlineScripts() const {
    return state_->answer ? state_->answer->inlineScripts : kNoScripts;
}

size_t WebPageLayout::resourceLoadsStarted() const { return state_->resources->loadsStarted(); }
size_t WebPageLayout::resourceLoadsPending() const { return state_->resources->loadsPending(); }
size_t WebPageLayout::picturesDecoded() const { return state_->resources->picturesDecoded(); }
