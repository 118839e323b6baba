// The desktop's devices as the game's input, event by event: mouse and fingers as touches
// in drawable pixels, keys by name, the back key, the game controller, the mouse tilt with
// tilt steering, focus, quit, and quick taps that fall within one frame.
#include <gtest/gtest.h>

#include <map>

#include "app/desktop/desktop_input.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "support/test_world.h"

namespace sky {
namespace {

SDL_Event mouseButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event axis(Uint8 which, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = which;
    e.caxis.value = value;
    return e;
}

struct Devices : testing::Test {
    test::TestWorld w;
    DesktopInput input{*w};
    // One frame whose platform events are `events`, as the desktop back end feeds them.
    void frame(std::vector<SDL_Event> events = {}) {
        w->setPlatformEvents([&] {
            input.beginFrame();
            for (const SDL_Event& e : events) input.handle(e);
        });
        w->frame(1.0f / 60);
        w->setPlatformEvents({});
    }
};

TEST_F(Devices, MouseAndFingersAreTouchesInDrawablePixelsFromTheBottom) {
    // A high-DPI window: 640x360 points, 1280x720 pixels.
    input.setSizes(640, 360, 1280, 720);
    frame({mouseButton(true, 100, 60), finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 78, 0.75f, 0.1f)});
    Input& in = w->input();
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_EQ(in.mousePosition(), Vec2(200, 600));
    ASSERT_EQ(in.touchCount(), 3);
    std::map<int, Vec2> at;
    for (int i = 0; i < in.touchCount(); ++i) at[in.getTouch(i).fingerId] = in.getTouch(i).position;
    EXPECT_EQ(at[0], Vec2(200, 600));  // the mouse is touch 0
    EXPECT_EQ(at[1], Vec2(320, 360));  // fingers are 1, 2, ... in the order they came
    EXPECT_EQ(at[2], Vec2(960, 648));
    // Lifting one finger leaves the other held: steering with one thumb, firing with the other.
    frame({finger(SDL_FINGERUP, 77, 0.25f, 0.5f), mouseButton(false, 100, 60)});
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).fingerId, 2);
    EXPECT_FALSE(in.getMouseButton(0));
}

TEST_F(Devices, KeysByNameTheBackKeyAndQuickTapsWithinOneFrame) {
    frame({key(SDLK_w, true), key(SDLK_LCTRL, true)});
    EXPECT_TRUE(w->input().getKey("w"));
    EXPECT_GT(w->input().getAxis("Vertical"), 0.5f);
    EXPECT_TRUE(w->input().getButton("Fire1"));  // left ctrl fires, as space does
    // Down and up between two frames: the game still sees the key go down, then up.
    for (SDL_Keycode back : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        frame({key(back, true), key(back, false)});
        EXPECT_TRUE(w->input().getKeyDown("escape"));
        frame();
        EXPECT_FALSE(w->input().getKey("escape"));
    }
}

TEST_F(Devices, AQuickClickWithinOneFramePressesTheButtonUnderIt) {
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w.run(0.1);
    const Vec2 c = uiScreenRectOf(*w->find("Canvas/MainMenu/Mode1")).center();
    const int x = static_cast<int>(c.x), y = static_cast<int>(720.0f - c.y);
    frame({mouseButton(true, x, y), mouseButton(false, x, y)});
    frame();
    EXPECT_TRUE(w->find("Canvas/LevelSelection1")->activeInHierarchy());
    EXPECT_EQ(w->store().getInt("Mode"), 0);
}

TEST_F(Devices, TheControllerTiltsThrottlesAndFires) {
    frame({axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), axis(SDL_CONTROLLER_AXIS_LEFTY, -16384),
           axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8192)});
    EXPECT_FLOAT_EQ(w->input().getAxis("Mouse X"), 1.0f);
    EXPECT_NEAR(w->input().getAxis("Mouse Y"), 0.5f, 1e-3f);  // stick up: nose up
    EXPECT_NEAR(w->input().getAxis("Vertical"), 0.75f, 1e-3f);
    SDL_Event a{};
    a.type = SDL_CONTROLLERBUTTONDOWN;
    a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    frame({a, axis(SDL_CONTROLLER_AXIS_LEFTX, 2000)});  // inside the dead zone
    EXPECT_TRUE(w->input().getButton("Fire1"));
    EXPECT_FLOAT_EQ(w->input().getAxis("Mouse X"), 0.0f);
}

TEST_F(Devices, TheMouseTiltsOnlyInFlightWithTiltSteering) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 1280;  // the right edge
    move.motion.y = 180;   // half way up from the centre
    frame({move});
    EXPECT_FLOAT_EQ(w->input().getAxis("Mouse X"), 0.0f);  // the menu: nothing to tilt
    w->store().setInt("Mode", 0);
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w.run(0.5);
    ASSERT_TRUE(AeroplaneUserControl4Axis::Controls);  // each level starts on button steering
    frame({move});
    EXPECT_FLOAT_EQ(w->input().getAxis("Mouse X"), 0.0f);
    w->store().setInt("ButtonControls", 0);
    frame({move});
    EXPECT_FLOAT_EQ(w->input().getAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(w->input().getAxis("Mouse Y"), 0.5f);
}

TEST_F(Devices, FocusAndQuitReachTheApplication) {
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    frame({lost});
    frame();
    EXPECT_FALSE(w->app().isFocused());
    SDL_Event gained = lost;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    frame({gained, quit});
    frame();
    EXPECT_TRUE(w->app().isFocused());
    EXPECT_TRUE(w->app().quitRequested());
}

}  // namespace
}  // namespace sky
