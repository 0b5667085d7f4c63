#include "platform/uikit/WebPageLayout.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/SliceClock.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/webpage/WebText.h"

namespace {

std::atomic<uint64_t> pagesMade{0};

// A length of the page as a whole number of points within what a layout holds (nothing for NaN).
double wholePoints(double length) {
    if (std::isnan(length)) return 0;
    return std::floor(std::clamp(length, -WebPageLimits::kMostLength, WebPageLimits::kMostLength));
}

// Times a page is asked again at its full limits after its process was stopped from outside.
constexpr int kMostFairRetries = 2;
// Seconds of the main thread's time a turn spends loading an answer's faces (at least one a turn).
constexpr double kFaceSlice = 0.004;
// The pictures a page waits for keep arriving for seconds from a slow server, each a few dozen
// milliseconds after the last, and each laying the page out again costs the page process as much as
// its first layout: a description of 200 pictures asked again at every arrival spent the whole of
// its page's CPU ceiling and came back cut. What arrives is gathered for this long after the last
// request it caused; once the page's requests have spent half its ceiling of CPU time, for twice as
// long at each request after, up to kMostArrivalGap, so that whatever the server's pace the last
// arrivals still find the page time enough to be laid out whole, and none waits long. Everything
// having arrived asks at once.
constexpr double kArrivalGap = 0.5;
constexpr double kMostArrivalGap = 2;

std::string faceKey(const WebDrawingList::Font& font) {
    return font.faceName + ' ' + std::to_string(std::clamp(font.points, 1, WebPagePainter::kMostPoints));
}

CGRect rectOf(const WebDrawingList::Rect& r) { return CGRectMake(r.x, r.y, r.width, r.height); }

const std::string kNoText;
const std::vector<std::string> kNoScripts;

}  // namespace

struct WebPageLayout::State : std::enable_shared_from_this<State> {
    // Where asking the page process for the page stands:
    //   Idle       the page as it is has been asked for and answered (or nothing is laid out yet);
    //   Gathering  pictures the layout waited for have arrived: asked for once the gap has passed;
    //   Sent       a request is under way;
    //   Preparing  its answer's faces are loading;
    //   GivenUp    no process could lay the page out: it is asked for no more.
    enum class Step { Idle, Gathering, Sent, Preparing, GivenUp };
    // What has come since the request under way was written, to be asked for after its answer: the
    // page at once (a sheet, another width), or arrivals at their pace.
    enum class Due { Nothing, Arrivals, Now };
    // How the page is read: whole, or once it has spent its limits, as far as an eighth of them.
    enum class Reading { Whole, CutShort };

    void ask(Due why) {
        if (step == Step::GivenUp || why == Due::Nothing) return;
        if (step == Step::Sent || step == Step::Preparing) {
            due = std::max(due, why);
            return;
        }
        // Arrivals are gathered only while more is on its way: a picture waiting seconds to be asked
        // again is not.
        if (why == Due::Arrivals && resources->loadsPending() > 0 && lastArrivalAsk) {
            const double now = Clock::current()->now();
            const double wait = *lastArrivalAsk + arrivalGap() - now;
            if (wait > 0) {
                if (step == Step::Gathering) return;
                step = Step::Gathering;
                // In the common modes: a page scrolled meanwhile still gets its pictures.
                NSRunLoop::mainRunLoop().performAfterDelay(
                    this, wait,
                    [weak = weak_from_this()] {
                        auto self = weak.lock();
                        if (self && self->step == Step::Gathering) self->send();
                    },
                    {NSRunLoopCommonModes});
                return;
            }
        }
        send();
    }

    double ceiling() const { return WebContentProcess::cpuSecondsFor(limits.pageCpuSeconds); }
    bool late() const { return cpuSpent >= ceiling() / 2; }
    double arrivalGap() const {
        return late() ? std::min(kArrivalGap * std::pow(2.0, std::min(lateAsks, 16)), kMostArrivalGap) : kArrivalGap;
    }

    // Asks the page process for the page as it is now.
    void send() {
        if (step == Step::Gathering) NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
        step = Step::Sent;
        if (due == Due::Arrivals || arrivalsWaiting()) {
            lastArrivalAsk = Clock::current()->now();
            if (late()) ++lateAsks;
        }
        due = Due::Nothing;
        // What the page has left of its time, whichever processes its requests went to.
        const double left = ceiling() - cpuSpent;
        if (left <= 0) {
            step = Step::Idle;
            return answered({nullptr, nullptr, WebContentProcess::Failure::SpentLimits, "the page spent its CPU time", 0});
        }
        WebPageRequest request;
        request.page = page;
        request.URL = url;
        request.encoding = encoding;
        request.viewportWidth = std::clamp(viewport.width, 0.0, WebPageLimits::kMostLength);
        request.viewportHeight = std::clamp(viewport.height, 0.0, WebPageLimits::kMostLength);
        const auto& screen = UIScreen::mainScreen();
        request.screenWidth = screen->bounds().size.width;
        request.screenHeight = screen->bounds().size.height;
        request.screenScale = screen->scale();
        request.limits = limits;
        request.limits.cpuSeconds = WebContentProcess::cpuSecondsFor(limits.cpuSeconds);
        request.limits.pageCpuSeconds = left;
        request.cutShort = reading == Reading::CutShort;
        for (const auto& sheet : resources->styleSheetsArrived()) request.styleSheets.push_back({sheet.URL, *sheet.text});
        picturesAsked.clear();
        for (const auto& picture : resources->picturesArrived()) {
            request.pictureSizes.push_back({picture.URL, picture.size.width, picture.size.height});
            picturesAsked.insert(picture.URL);
        }
        sheetsAsked = request.styleSheets.size();
        askedWidth = wholePoints(viewport.width);
        ticket = WebContentProcess::shared().send(std::move(request), html, [weak = weak_from_this()](WebContentProcess::Outcome outcome) {
            if (auto self = weak.lock()) {
                self->ticket = 0;
                self->answered(std::move(outcome));
            }
        });
    }

    void answered(WebContentProcess::Outcome outcome) {
        cpuSpent += outcome.cpuSeconds;
        if (outcome.answer && outcome.answer->page == page) {
            step = Step::Preparing;
            preparing = std::move(outcome.answer);
            loadFaces();
            return;
        }
        using Failure = WebContentProcess::Failure;
        if (outcome.failure == Failure::StoppedFromOutside && fairRetries < kMostFairRetries) {
            // Nothing says the page was at fault: it is asked again as it was, in a fresh process.
            ++fairRetries;
            return send();
        }
        if (outcome.failure != Failure::CannotStart && reading == Reading::Whole) {
            // The page ended the process (or its answer was none, or it spent its time): once more,
            // cut short, in a fresh one, with a fresh allowance of time.
            reading = Reading::CutShort;
            cpuSpent = 0;
            return send();
        }
        giveUp(outcome.reason.empty() ? "the page process gave no answer" : outcome.reason);
    }

    void giveUp(const std::string& reason) {
        if (step == Step::GivenUp) return;
        std::fprintf(stderr, "The page %s could not be %s: %s\n", url.c_str(), ready ? "laid out again" : "shown", reason.c_str());
        step = Step::GivenUp;
        due = Due::Nothing;
        givenUp = true;
        // A page shown already keeps what its last answer drew: only what came since is left out.
        if (!ready) failed = true;
        if (failedCall) {
            const auto call = failedCall;
            call(reason);
        }
    }

    void loadFaces() {
        const double started = SliceClock::now();
        bool loadedOne = false;
        for (const auto& font : preparing->drawing.fonts) {
            const std::string key = faceKey(font);
            if (faces.count(key)) continue;
            if (loadedOne && SliceClock::now() - started >= kFaceSlice) {
                NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
                    if (auto self = weak.lock()) self->loadFaces();
                });
                return;
            }
            auto face = WebPagePainter::faceFor(font);
            // Laying a sample out loads the face at its size: what drawing its first word would.
            NSTextAttributes sample;
            sample.font = face;
            TextLayout::shared(NSAttributedString("x", sample));
            faces.emplace(key, std::move(face));
            loadedOne = true;
        }
        auto ready = std::move(preparing);
        preparing.reset();
        step = Step::Idle;
        adopt(std::move(ready));
    }

    void adopt(std::shared_ptr<const WebPageAnswer> given) {
        answer = std::move(given);
        std::vector<std::shared_ptr<UIFont>> fonts;
        for (const auto& font : answer->drawing.fonts) fonts.push_back(faces.at(faceKey(font)));
        painter = std::make_unique<WebPagePainter>(
            std::shared_ptr<const WebDrawingList>(answer, &answer->drawing),
            [weak = weak_from_this()](const std::string& url, CGSize pixels, CGRect box) -> std::shared_ptr<UIImage> {
                auto self = weak.lock();
                if (!self) return nullptr;
                auto bitmap = self->resources->drawable(url, pixels, box);
                if (!bitmap) self->missed.insert(url);
                return bitmap;
            },
            std::move(fonts));
        awaited = std::unordered_set<std::string>(answer->awaitedPictures.begin(), answer->awaitedPictures.end());
        // What the page names loads now, its pictures nearest the screen first; what has arrived
        // meanwhile and was waited for asks again.
        const auto boxes = firstBoxes(answer->drawing);
        for (const auto& resource : answer->resources) {
            if (resource.kind == WebPageAnswer::ResourceKind::StyleSheet) {
                resources->load(resource.URL, WebPageResources::Kind::StyleSheet);
                continue;
            }
            const auto box = boxes.find(resource.URL);
            resources->load(resource.URL, WebPageResources::Kind::Image, box == boxes.end() ? CGRectNull : box->second);
        }
        // What arrived after the request was written and is not in the answer: a sheet, or a picture
        // it waited for.
        if (resources->styleSheetsArrived().size() != sheetsAsked) due = Due::Now;
        if (arrivalsWaiting()) due = std::max(due, Due::Arrivals);
        ++drawingSerial;
        const Due next = std::exchange(due, Due::Nothing);
        ask(next);
        tell();
    }

    // Pictures the page waited for that have arrived since the last request was written.
    bool arrivalsWaiting() const {
        for (const auto& picture : resources->picturesArrived())
            if (!picturesAsked.count(picture.URL) && awaited.count(picture.URL)) return true;
        return false;
    }

    // Where each picture is first drawn, so that the nearest to the screen loads first.
    static std::unordered_map<std::string, CGRect> firstBoxes(const WebDrawingList& drawing) {
        std::unordered_map<std::string, CGRect> boxes;
        for (const auto& op : drawing.operations) {
            uint32_t picture = WebDrawingList::kNoPicture;
            CGRect box = rectOf(op.box);
            if (op.kind == WebDrawingList::Kind::Background) {
                const auto& background = drawing.backgrounds[op.index];
                picture = background.picture;
                box = rectOf(background.tile);
            } else if (op.kind == WebDrawingList::Kind::ListMarker) {
                picture = op.index;
            }
            if (picture != WebDrawingList::kNoPicture && picture < drawing.pictures.size())
                boxes.emplace(drawing.pictures[picture], box);
        }
        return boxes;
    }

    void tell() {
        if (!ready) {
            ready = true;
            if (readyCall) {
                const Changed call = readyCall;
                call();
            }
        } else if (changedCall) {
            const Changed call = changedCall;
            call();
        }
        tellSettled();
    }

    void arrived(WebPageResources::Kind kind, const std::string& resource) {
        if (kind == WebPageResources::Kind::StyleSheet) restyle = true;
        if (kind == WebPageResources::Kind::Quiet) quiet = true;
        if (kind == WebPageResources::Kind::Image && awaited.count(resource)) relayout = true;
        // A picture drawn without it (its bytes or its bitmap not there yet) is drawn again now; one
        // nothing has drawn yet changes nothing drawn.
        if ((kind == WebPageResources::Kind::Image || kind == WebPageResources::Kind::Drawable) && missed.erase(resource))
            pictureCame = true;
        if (updateQueued) return;
        updateQueued = true;
        // Once for all that arrived in this turn of the loop.
        NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->update();
        });
    }

    void update() {
        updateQueued = false;
        const bool styled = restyle, again = relayout;
        const bool drawn = pictureCame, fellQuiet = quiet;
        restyle = relayout = pictureCame = quiet = false;
        // A page's sheets are few and style all of it: they are not gathered.
        if (styled) ask(Due::Now);
        else if (again) ask(Due::Arrivals);
        // Nothing more is coming to gather (the last load failed, or waits to be asked again): what
        // came is asked for now, not once the gap has passed.
        if (fellQuiet && step == Step::Gathering) send();
        if (drawn && ready) {
            ++drawingSerial;
            if (changedCall) {
                const Changed call = changedCall;
                call();
            }
        }
        if (fellQuiet) tellSettled();
    }

    bool settled() const {
        const bool asking = step == Step::Sent || step == Step::Preparing || step == Step::Gathering || updateQueued;
        return ready && !asking && due == Due::Nothing && resources->loadsPending() == 0;
    }
    void tellSettled() {
        if (!settledCall || !settled()) return;
        const Changed call = settledCall;
        call();
    }

    uint64_t page = ++pagesMade;
    std::shared_ptr<const std::string> html;   // as it came: never copied on the main thread
    std::string url;
    std::string encoding;
    WebPageLimits limits;
    std::shared_ptr<WebPageResources> resources;
    CGSize viewport;
    double askedWidth = -1;
    Step step = Step::Idle;
    Due due = Due::Nothing;
    Reading reading = Reading::Whole;
    uint64_t ticket = 0;
    int fairRetries = 0;
    std::optional<double> lastArrivalAsk;          // when arrivals last asked, on the loop's clock
    int lateAsks = 0;
    double cpuSpent = 0;                           // by the page's requests, as the page processes counted it
    bool failed = false;
    bool givenUp = false;
    bool bytesCut = false;
    std::shared_ptr<const WebPageAnswer> answer;
    std::shared_ptr<const WebPageAnswer> preparing;   // its faces loading
    std::unordered_map<std::string, std::shared_ptr<UIFont>> faces;   // loaded, by name and size
    std::unique_ptr<WebPagePainter> painter;
    std::unordered_set<std::string> awaited;
    std::unordered_set<std::string> missed;   // pictures drawn without, which the page is drawn again for
    size_t sheetsAsked = 0;                          // in the last request
    std::unordered_set<std::string> picturesAsked;   // in the last request
    // What arrived in this turn, taken up once at its end.
    bool restyle = false;
    bool relayout = false;
    bool pictureCame = false;
    bool updateQueued = false;
    bool quiet = false;
    bool ready = false;
    uint64_t drawingSerial = 0;
    Changed readyCall;
    Changed changedCall;
    Changed settledCall;
    std::function<void(const std::string&)> failedCall;
};

WebPageLayout::WebPageLayout(std::shared_ptr<const std::string> html, std::string url, std::string encoding,
                             std::string userAgent, WebPageLimits limits, bool bytesCut)
    : state_(std::make_shared<State>()) {
    state_->bytesCut = bytesCut;
    state_->html = html ? std::move(html) : std::make_shared<const std::string>();
    state_->url = url;
    state_->encoding = std::move(encoding);
    state_->limits = limits;
    state_->resources = std::make_shared<WebPageResources>(
        std::move(userAgent), std::move(url), limits,
        [weak = std::weak_ptr<State>(state_)](WebPageResources::Kind kind, const std::string& resource) {
            if (auto state = weak.lock()) state->arrived(kind, resource);
        });
}

WebPageLayout::~WebPageLayout() {
    if (state_->ticket) WebContentProcess::shared().cancel(state_->ticket);
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(state_.get());
}

void WebPageLayout::setReady(Changed ready) { state_->readyCall = std::move(ready); }
void WebPageLayout::setFailed(std::function<void(const std::string& reason)> failed) { state_->failedCall = std::move(failed); }
bool WebPageLayout::failed() const { return state_->failed; }
void WebPageLayout::setChanged(Changed changed) { state_->changedCall = std::move(changed); }
void WebPageLayout::setSettled(Changed settled) { state_->settledCall = std::move(settled); }
bool WebPageLayout::isSettled() const { return state_->settled(); }
bool WebPageLayout::isReady() const { return state_->ready; }
bool WebPageLayout::isAsking() const {
    const auto step = state_->step;
    return step == State::Step::Sent || step == State::Step::Preparing || step == State::Step::Gathering || state_->updateQueued;
}
uint64_t WebPageLayout::drawingSerial() const { return state_->drawingSerial; }

void WebPageLayout::layOut(CGSize viewport) {
    State& state = *state_;
    state.viewport = viewport;
    // Asked at this width already: answered, or the answer on its way.
    if (wholePoints(viewport.width) == state.askedWidth) return;
    state.ask(State::Due::Now);
}

CGSize WebPageLayout::size() const {
    const auto& answer = state_->answer;
    return answer ? CGSizeMake(answer->width, answer->height) : CGSizeZero;
}

bool WebPageLayout::cut() const {
    return state_->bytesCut || state_->reading != State::Reading::Whole || state_->givenUp ||
           (state_->answer && state_->answer->cut);
}

void WebPageLayout::draw(CGContext& context, CGRect rect) {
    if (state_->painter && !CGRectIsEmpty(rect)) state_->painter->paint(context, rect);
}

bool WebPageLayout::draw(CGContext& context, CGRect rect, WebPagePainter::Progress& progress, const WebPagePainter::Slice& slice) {
    if (!state_->painter || CGRectIsEmpty(rect)) return true;
    return state_->painter->paint(context, rect, progress, slice);
}

void WebPageLayout::setShown(std::optional<CGRect> visible) { state_->resources->setShown(visible); }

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

bool WebPageLayout::showsLink() const { return state_->answer && !state_->answer->linkAreas.empty(); }

std::vector<std::string> WebPageLayout::linksNamed() const {
    std::vector<std::string> hrefs;
    if (const auto& answer = state_->answer)
        for (const auto& link : answer->links) hrefs.push_back(link.href);
    return hrefs;
}

std::vector<std::string> WebPageLayout::linksShown() const {
    std::vector<std::string> hrefs;
    const auto& answer = state_->answer;
    if (!answer) return hrefs;
    std::vector<bool> shown(answer->links.size(), false);
    for (const auto& area : answer->linkAreas)
        if (area.link < shown.size()) shown[area.link] = true;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]) hrefs.push_back(answer->links[i].href);
    return hrefs;
}

std::optional<std::string> WebPageLayout::hrefOfLinkWithText(const std::string& text) const {
    const auto& answer = state_->answer;
    if (!answer) return std::nullopt;
    // As the page gives it: white space collapsed and trimmed.
    const std::string wanted = WebText::collapsedWhiteSpace(text);
    for (const auto& link : answer->links)
        if (link.text == wanted) return link.href;
    return std::nullopt;
}

const std::string& WebPageLayout::title() const { return state_->answer ? state_->answer->title : kNoText; }

const std::vector<std::string>& WebPageLayout::inlineScripts() const {
    return state_->answer ? state_->answer->inlineScripts : kNoScripts;
}

size_t WebPageLayout::resourceLoadsStarted() const { return state_->resources->loadsStarted(); }
size_t WebPageLayout::resourceLoadsPending() const {
    return state_->resources->loadsPending() + state_->resources->retriesWaiting();
}
size_t WebPageLayout::picturesDecoded() const { return state_->resources->picturesDecoded(); }
size_t WebPageLayout::picturesMissing() const { return state_->missed.size(); }

size_t WebPageLayout::picturesAwaitedIn(CGRect rect) const {
    const auto& answer = state_->answer;
    if (!answer || state_->awaited.empty()) return 0;
    const auto boxes = State::firstBoxes(answer->drawing);
    size_t count = 0;
    for (const auto& url : state_->awaited) {
        const auto box = boxes.find(url);
        if (box == boxes.end()) {
            ++count;
            continue;
        }
        const CGRect& place = box->second;
        const bool across = CGRectGetMaxX(place) >= CGRectGetMinX(rect) && CGRectGetMinX(place) <= CGRectGetMaxX(rect);
        const bool down = CGRectGetMaxY(place) >= CGRectGetMinY(rect) && CGRectGetMinY(place) <= CGRectGetMaxY(rect);
        count += across && down;
    }
    return count;
}
