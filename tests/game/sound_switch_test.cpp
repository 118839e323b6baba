// The settings' sound switch, heard through the capture back end: off silences the whole
// game (the menu's music, a level's engine and effects, whatever screen sets the master
// volume), and a later run on the same data starts silent in any scene.
#include <gtest/gtest.h>

#include "engine/audio/capture_output.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace sky {
namespace {

// The level of what `w` plays over `seconds`, frame by frame.
float listen(test::TestWorld& w, audio::CaptureOutput& capture, double seconds) {
    const double from = capture.seconds();
    for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
        w->frame(1.0f / 60.0f);
        capture.advance(*w, 1.0 / 60.0);
    }
    return capture.peak(from, capture.seconds());
}

TEST(SoundSwitch, OffSilencesMusicAndEffectsEverywhereAndStaysOffAfterARestart) {
    const auto data = test::freshTempDir("sound-switch");
    {
        test::TestWorld w(test::shippedContent(), data);
        audio::CaptureOutput capture;
        ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
        EXPECT_GT(listen(w, capture, 1.0), 0.01f) << "the menu's music plays";
        w->ui().click("Canvas/MainMenu/SettingsButton");
        w->ui().click("Canvas/SettingPanel/SoundOff");
        listen(w, capture, 0.2);  // the music's tail fades over a block
        EXPECT_EQ(listen(w, capture, 1.0), 0.0f);
        // The plane selection screen sets the master volume to 1: still silent.
        ASSERT_TRUE(w->scenes().loadScene("PlaneSelection"));
        w->ui().click("Canvas/Next");
        EXPECT_EQ(listen(w, capture, 0.5), 0.0f);
        EXPECT_EQ(w->app().masterVolume, 1.0f);
        w->store().setInt("Mode", 0);
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        EXPECT_EQ(listen(w, capture, 3.0), 0.0f) << "no engine, no countdown, no click";
    }
    {
        // A new run on the same data, straight into a level.
        test::TestWorld w(test::shippedContent(), data);
        audio::CaptureOutput capture;
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        EXPECT_EQ(listen(w, capture, 3.0), 0.0f);
        EXPECT_TRUE(w->app().muted);
    }
    {
        // Switched on again in the menu, the level is heard.
        test::TestWorld w(test::shippedContent(), data);
        audio::CaptureOutput capture;
        ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
        EXPECT_EQ(listen(w, capture, 0.5), 0.0f);
        w->ui().click("Canvas/MainMenu/SettingsButton");
        w->ui().click("Canvas/SettingPanel/SoundOn");
        EXPECT_GT(listen(w, capture, 1.0), 0.01f);
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        EXPECT_GT(listen(w, capture, 3.0), 0.01f);
    }
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace sky
