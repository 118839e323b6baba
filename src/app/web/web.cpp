// The web back end, for a phone's or a desktop's browser (Debian's emscripten, html5.h).
// It owns the loop, the canvas and the devices; the session does the rest, as on the desktop:
//   - the browser's main loop (requestAnimationFrame): one frame per call, of the time
//     since the last one (a page that was in the background starts afresh);
//   - a WebGL2 context on the page's #canvas, sized at the device's pixel ratio and following
//     resizes and rotations; the renderer draws into it;
//   - every touch is a touch of the input (fingers 1 to 10, several at once); the mouse is
//     the primary button and touch 0; keys by name (the arrows, W/A/S/D, space, Escape);
//   - device orientation is the input's tilt reading (the game steers with it while tilt
//     steering is chosen), calibrated when the game asks: at the start of each flight and
//     from the pause panel; until a reading arrives the game hears that tilt is
//     unavailable, and the buttons steer;
//   - the page going to the background is a focus loss, delivered at once in one frame of
//     its own (the browser runs no more frames until the page comes back); coming back is
//     a focus gain;
//   - the store's folder sits on the IndexedDB file system the page mounted and loaded before
//     main(); every change is written through to it at once;
//   - the sound through emscripten's OpenAL (Web Audio), opened inside the player's first
//     tap, click or key press (browsers keep a page silent until then), refilled each frame;
//   - the page reads the run's state through sky_web_state / sky_web_dump / sky_web_rect.
// Limits: one canvas, one thread; quitting leaves the page as it is (a page cannot close
// itself); an address the game opens goes to a new tab, which popup blockers may hold back.
// Needs emscripten's html5.h, WebGL2 and IDBFS (src/app/web/web_pre.js).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dump.h"
#include "app/finger_slots.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "app/web/device_tilt.h"
#include "engine/audio/openal/openal_output.h"
#include "engine/input.h"
#include "engine/render/renderer.h"
#include "engine/scene_manager.h"
#include "engine/screen_overlays.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kLongestFrame = 0.1;  // seconds; a longer gap (a stall, a hidden page) counts as this
constexpr double kMostPixelRatio = 2.0;  // the canvas's drawing buffer per CSS pixel, at most

// The page's side (src/app/web/web_pre.js): a notice on screen, the store written through.
EM_JS(void, pageFail, (const char* message), { Module.skyFail(UTF8ToString(message)); });
EM_JS(void, pagePersist, (), { Module.skyPersist(); });
EM_JS(void, pageStarted, (), { Module.skyStarted(); });
EM_JS(void, pageOpenUrl, (const char* url), { Module.skyOpenUrl(UTF8ToString(url)); });
EM_JS(int, pageScreenAngle, (), {
    var o = screen.orientation;
    var a = o && typeof o.angle === 'number' ? o.angle : (typeof window.orientation === 'number' ? window.orientation : 0);
    return a | 0;
});

class Web {
public:
    explicit Web(Session& session)
        : session_(session), world_(session.world()), loop_(session, [this] { feedEvents(); }) {}

    bool open(const std::filesystem::path& font, std::string& error) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = EM_FALSE;
        attrs.depth = EM_TRUE;
        attrs.antialias = EM_TRUE;
        attrs.preserveDrawingBuffer = EM_TRUE;  // a screenshot of the page shows the last frame
        attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        context_ = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context_ <= 0) {
            error = "this browser gives no WebGL2 context";
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        if (!renderer_.init(font, error)) return false;
        followCanvasSize();

        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &Web::onTouch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &Web::onTouch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &Web::onTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &Web::onTouch);
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &Web::onMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Web::onMouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Web::onMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Web::onKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &Web::onKey);
        emscripten_set_deviceorientation_callback(this, EM_TRUE, &Web::onOrientation);
        emscripten_set_visibilitychange_callback(this, EM_TRUE, &Web::onVisibility);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &Web::onResize);
        emscripten_set_orientationchange_callback(this, EM_FALSE, &Web::onOrientationChange);

        world_.store().setWrittenHook([] { pagePersist(); });
        world_.app().setUrlOpener([](const std::string& url) {
            if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) pageOpenUrl(url.c_str());
        });
        pagePersist();  // what the first scene wrote while it loaded
        return true;
    }

    // One frame of the browser's loop.
    void frame() {
        const double now = emscripten_get_now() / 1000.0;
        const double dt = last_ < 0.0 ? 1.0 / 60.0 : std::clamp(now - last_, 0.0, kLongestFrame);
        last_ = now;
        loop_.frame(static_cast<float>(dt));
        sound_.pump(world_);
        adaptSceneScale(now - lastDraw_);
        lastDraw_ = now;
        draw();
        if (!ended_ && !loop_.running()) {
            ended_ = true;  // the autopilot's outcome or a quit: the page goes on showing the game
            outcome_ = loop_.exitCode();
            std::fflush(stdout);
        }
    }

    // The state the page and its tests read, as JSON.
    std::string state() {
        nlohmann::json j;
        const Scene* scene = world_.scenes().activeScene();
        j["scene"] = scene ? scene->name : "";
        j["frames"] = world_.time().frameCount;
        j["time"] = world_.time().unscaledTime;
        j["gameTime"] = world_.time().time;  // stands still while paused or under a full-screen ad
        j["timeScale"] = world_.time().timeScale;
        j["focused"] = world_.app().isFocused();
        j["outcome"] = ended_ ? nlohmann::json(outcome_) : nlohmann::json();
        j["persistent"] = world_.store().persistent();
        nlohmann::json store = nlohmann::json::object();
        for (auto& [k, v] : world_.store().entries()) store[k] = v;
        j["store"] = store;
        j["canvas"] = {{"width", width_},         {"height", height_},
                       {"cssWidth", cssWidth_},   {"cssHeight", cssHeight_},
                       {"sceneScale", renderer_.sceneScale()}};
        const nlohmann::json flight = flightState(world_);
        j["tilt"] = {{"available", tilt_.available()}, {"calibrated", tilt_.calibrated()},
                     {"steering", flight["tiltSteering"]}, {"roll", tilt_.rollAxis()}, {"pitch", tilt_.pitchAxis()}};
        j["axes"] = {{"Mouse X", world_.input().getAxis("Mouse X")}, {"Mouse Y", world_.input().getAxis("Mouse Y")}};
        j["touches"] = world_.input().touchCount();
        j["sound"] = {{"open", sound_.isOpen()}, {"buffers", sound_.buffersFilled()}};
        // What the platform shows over the game (ads, forms): each one's id, whether it covers
        // the screen and holds the game still, the seconds its countdown has left (-1 for
        // none: such an ad stays until closed), and its buttons where a finger presses them,
        // in CSS pixels.
        nlohmann::json overlays = nlohmann::json::array();
        const Vec2 screen(static_cast<float>(width_), static_cast<float>(height_));
        for (const ScreenOverlay& o : world_.app().overlays().items()) {
            nlohmann::json buttons = nlohmann::json::array();
            for (size_t i = 0; i < o.buttons.size(); ++i)
                buttons.push_back(cssRect(overlayButtonRect(o, static_cast<int>(i), screen), {{"label", o.buttons[i]}}));
            overlays.push_back({{"id", o.id},
                                {"kind", o.kind},
                                {"fullScreen", o.fullScreen},
                                {"suspendsGame", o.suspendsGame},
                                {"secondsLeft", o.secondsLeft},
                                {"buttons", buttons}});
        }
        j["overlays"] = overlays;
        j["suspended"] = world_.time().suspended;  // this frame the game held still under one
        if (flight.contains("plane")) j["plane"] = flight["plane"];
        return j.dump();
    }

    // A UI object's rectangle in the canvas's CSS pixels, origin at the top left: where a
    // finger has to go to press it. Empty when no object has that path.
    std::string rect(const std::string& path) {
        GameObject* object = world_.find(path);
        if (!object) return "";
        return cssRect(uiScreenRectOf(*object), {{"active", object->activeInHierarchy()}}).dump();
    }

    World& world() { return world_; }

private:
    // A rectangle of drawing-buffer pixels (origin bottom left) in CSS pixels (origin top left).
    nlohmann::json cssRect(const Rect& r, nlohmann::json j) const {
        const double sx = cssWidth_ / std::max(width_, 1), sy = cssHeight_ / std::max(height_, 1);
        j["x"] = r.min.x * sx;
        j["y"] = (height_ - r.min.y - r.size.y) * sy;
        j["width"] = r.size.x * sx;
        j["height"] = r.size.y * sy;
        return j;
    }

    void draw() {
        followCanvasSize();
        const Vec2 size(static_cast<float>(width_), static_cast<float>(height_));
        if (world_.ui().screenSize() != size) world_.ui().setScreenSize(size);
        renderer_.draw(world_);
    }

    // The 3-D picture's share of the canvas follows the time between frames: a device that
    // cannot hold the frame rate draws fewer of the world's pixels (down to half each way),
    // and more again when it can; the UI is always drawn at the canvas's full size.
    void adaptSceneScale(double interval) {
        if (interval <= 0.0 || interval > 0.25) return;  // the first frame, or a tab in the background
        frameAverage_ = frameAverage_ * 0.9 + interval * 0.1;
        if (++framesSinceScale_ < 30) return;
        framesSinceScale_ = 0;
        float scale = renderer_.sceneScale();
        if (frameAverage_ > 1.0 / 45.0 && scale > 0.5f) scale = std::max(0.5f, scale - 0.1f);
        else if (frameAverage_ < 1.0 / 57.0 && scale < 1.0f) scale = std::min(1.0f, scale + 0.05f);
        renderer_.setSceneScale(scale);
    }

    // The canvas's drawing buffer at the device's pixel ratio of its CSS size, the ratio held
    // to 2 at most (a phone of 3 or more would have the rasteriser fill over twice the
    // pixels for a difference the eye hardly sees).
    void followCanvasSize() {
        double cw = 0, ch = 0;
        emscripten_get_element_css_size(kCanvas, &cw, &ch);
        if (cw < 1 || ch < 1) return;
        const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMostPixelRatio);
        const int w = std::max(1, static_cast<int>(std::lround(cw * ratio)));
        const int h = std::max(1, static_cast<int>(std::lround(ch * ratio)));
        cssWidth_ = cw;
        cssHeight_ = ch;
        if (w == width_ && h == height_) return;
        width_ = w;
        height_ = h;
        emscripten_set_canvas_element_size(kCanvas, w, h);
        renderer_.resize(w, h);
    }

    // CSS pixels of the canvas (origin top left) to drawing-buffer pixels (origin bottom left).
    Vec2 toScreen(double x, double y) const {
        const double sx = cssWidth_ > 0 ? width_ / cssWidth_ : 1.0;
        const double sy = cssHeight_ > 0 ? height_ / cssHeight_ : 1.0;
        return Vec2(static_cast<float>(x * sx), static_cast<float>((cssHeight_ - y) * sy));
    }

    // Work at the start of each frame, after the input's edges have rolled over: the pointer
    // changes that arrived since the last frame, and the tilt.
    void feedEvents() {
        Input& in = world_.input();
        // A finger's second change waits for the next frame, so that a quick tap is seen
        // down in one frame and up in the next, as the UI expects of any press.
        std::array<bool, kFingerTouches + 1> changed{};
        size_t n = 0;
        for (; n < pending_.size() && !changed[pending_[n].finger]; ++n) {
            const Pending& p = pending_[n];
            changed[p.finger] = true;
            if (p.finger == kMouseTouch) in.setMouse(p.position, p.down);
            if (p.down) in.beginTouch(p.finger, p.position);
            else in.endTouch(p.finger);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
        // Moves of fingers still down: their latest positions.
        for (int i = 0; i <= kFingerTouches; ++i)
            if (moved_[i] && !changed[i]) {
                in.beginTouch(i, movedTo_[i]);
                moved_[i] = false;
            }
        if (mouseMoved_) {
            in.setMouse(mouseAt_, mouseDown_);
            mouseMoved_ = false;
        }
        // A new flight and the pause panel's Re-centre take the present hold as level.
        if (in.takeTiltCalibration()) tilt_.recentre();
        if (in.takeTiltRecentre()) tilt_.recentre();
        // Until the sensor speaks there is no tilt to steer with (a computer's browser never
        // has one); the autopilot steers with the tilt axes itself.
        in.setTiltAvailable(tilt_.available() || session_.autopilot());
        if (tilt_.available()) in.setAcceleration(tilt_.gravity());
        // The autopilot flies with the same axes: the sensor keeps off them while it steers.
        if (tilt_.available() && !session_.autopilot()) in.setTiltReading(Vec2(tilt_.rollAxis(), tilt_.pitchAxis()));
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto& web = *static_cast<Web*>(self);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            const Vec2 p = web.toScreen(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
            if (type == EMSCRIPTEN_EVENT_TOUCHEND) web.startSound();
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                const int slot = web.fingers_.claim(t.identifier);
                if (slot > 0) web.pending_.push_back({slot, p, true});
            } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                const int slot = web.fingers_.find(t.identifier);
                if (slot > 0) {
                    web.moved_[slot] = true;
                    web.movedTo_[slot] = p;
                }
            } else {
                const int slot = web.fingers_.find(t.identifier);
                if (slot > 0) {
                    web.moved_[slot] = false;
                    web.pending_.push_back({slot, p, false});
                    web.fingers_.release(slot);
                }
            }
        }
        return EM_TRUE;  // no scrolling, no zoom, no mouse events made up from the touch
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto& web = *static_cast<Web*>(self);
        double left = 0, top = 0;
        canvasOrigin(left, top);
        const Vec2 p = web.toScreen(static_cast<double>(e->clientX) - left, static_cast<double>(e->clientY) - top);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) web.startSound();
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
            web.mouseDown_ = true;
            web.pending_.push_back({kMouseTouch, p, true});
        } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0 && web.mouseDown_) {
            web.mouseDown_ = false;
            web.moved_[kMouseTouch] = false;
            web.pending_.push_back({kMouseTouch, p, false});
        } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            web.mouseAt_ = p;
            web.mouseMoved_ = true;
            if (web.mouseDown_) {
                web.moved_[kMouseTouch] = true;
                web.movedTo_[kMouseTouch] = p;
            }
        }
        return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
    }

    static void canvasOrigin(double& left, double& top) {
        left = EM_ASM_DOUBLE({ return document.querySelector('#canvas').getBoundingClientRect().left; });
        top = EM_ASM_DOUBLE({ return document.querySelector('#canvas').getBoundingClientRect().top; });
    }

    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
        auto& web = *static_cast<Web*>(self);
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) web.startSound();
        if (e->repeat) return EM_TRUE;
        const char* name = keyName(e->key, e->code);
        if (!name) return EM_FALSE;  // the browser's own keys (reload, developer tools) stay the browser's
        web.world_.input().setKey(name, type == EMSCRIPTEN_EVENT_KEYDOWN);
        return EM_TRUE;
    }

    // The browser's key names to the input layer's.
    static const char* keyName(const char* key, const char* code) {
        struct Pair {
            const char* browser;
            const char* input;
        };
        static constexpr Pair kKeys[] = {
            {"ArrowLeft", "left"}, {"ArrowRight", "right"}, {"ArrowUp", "up"}, {"ArrowDown", "down"},
            {"Escape", "escape"}, {"Enter", "return"}, {" ", "space"},
        };
        static constexpr Pair kCodes[] = {
            {"KeyW", "w"}, {"KeyA", "a"}, {"KeyS", "s"}, {"KeyD", "d"}, {"KeyP", "p"},
            {"Space", "space"}, {"ControlLeft", "left ctrl"},
        };
        for (const Pair& p : kKeys)
            if (std::strcmp(key, p.browser) == 0) return p.input;
        for (const Pair& p : kCodes)
            if (std::strcmp(code, p.browser) == 0) return p.input;
        return nullptr;
    }

    // Inside the handler of the player's gesture, where a browser lets a page make sound.
    void startSound() {
        if (soundTried_ || !session_.settings().sound) return;
        soundTried_ = true;
        sound_.open(world_.log());
    }

    static EM_BOOL onOrientation(int, const EmscriptenDeviceOrientationEvent* e, void* self) {
        auto& web = *static_cast<Web*>(self);
        web.tilt_.read(e->alpha, e->beta, e->gamma, pageScreenAngle());
        return EM_FALSE;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        auto& web = *static_cast<Web*>(self);
        web.world_.app().setFocus(!e->hidden);
        if (e->hidden) {
            // The browser stops the frames of a hidden page: the game hears of it now.
            web.loop_.frame(0.0f);
        }
        web.last_ = -1.0;  // the time away is no frame
        return EM_FALSE;
    }

    static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* self) {
        static_cast<Web*>(self)->followCanvasSize();
        return EM_FALSE;
    }

    static EM_BOOL onOrientationChange(int, const EmscriptenOrientationChangeEvent*, void* self) {
        auto& web = *static_cast<Web*>(self);
        web.followCanvasSize();
        web.tilt_.recentre();  // a new hold: readings of the old one mean nothing now
        return EM_FALSE;
    }

    struct Pending {
        int finger;
        Vec2 position;
        bool down;
    };

    Session& session_;
    World& world_;
    render::Renderer renderer_;
    audio::OpenAlOutput sound_;
    bool soundTried_ = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int width_ = 0, height_ = 0;
    double cssWidth_ = 0, cssHeight_ = 0;
    double last_ = -1.0;
    double lastDraw_ = -1.0;       // when the last frame was drawn, seconds
    double frameAverage_ = 1.0 / 60.0;
    int framesSinceScale_ = 0;
    bool ended_ = false;
    int outcome_ = 0;
    DeviceTilt tilt_;
    RunLoop loop_;
    std::vector<Pending> pending_;
    FingerSlots<long> fingers_;  // the browser's touch identifiers
    std::array<bool, kFingerTouches + 1> moved_{};
    std::array<Vec2, kFingerTouches + 1> movedTo_{};
    Vec2 mouseAt_{0.0f};
    bool mouseDown_ = false;
    bool mouseMoved_ = false;
};

std::unique_ptr<Session> gSession;
std::unique_ptr<Web> gWeb;
std::string gReply;  // the last answer handed to the page, alive until the next call

void frameOfTheBrowser() { gWeb->frame(); }

// The page passes its address's parameters as arguments: only these reach the game.
Options webOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--autopilot") options.autopilot = true;
        else if (arg == "--crash-test") options.autopilot = options.crashTest = true;
        else if (arg == "--seed" && i + 1 < argc) options.seed = std::strtoull(argv[++i], nullptr, 10);
        else std::fprintf(stderr, "skyward: ignoring the page's argument %s\n", arg.c_str());
    }
    options.dataDir = "/data";
    options.contentDir = "/content";
    return options;
}

}  // namespace
}  // namespace sky

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* sky_web_state() {
    sky::gReply = sky::gWeb ? sky::gWeb->state() : "{}";
    return sky::gReply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* sky_web_dump() {
    sky::gReply = sky::gWeb ? sky::dumpWorld(sky::gWeb->world()).dump() : "{}";
    return sky::gReply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* sky_web_rect(const char* path) {
    sky::gReply = sky::gWeb ? sky::gWeb->rect(path) : "";
    return sky::gReply.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    using namespace sky;
    SessionSettings settings;
    settings.sound = true;
    settings.pictures = true;
    gSession = std::make_unique<Session>(webOptions(argc, argv), settings);
    if (!gSession->open()) {
        pageFail("the game could not start: its content did not load (see the browser's console)");
        return 1;
    }
    gWeb = std::make_unique<Web>(*gSession);
    std::string error;
    if (!gWeb->open("/fonts/DejaVuSans.ttf", error)) {
        pageFail(("the game could not start: " + error).c_str());
        return 1;
    }
    pageStarted();
    emscripten_set_main_loop(frameOfTheBrowser, 0, EM_FALSE);
    return 0;
}
