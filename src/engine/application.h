#pragma once
// The application as the game sees it: addresses, quitting, frame rate, sleep, focus,
// network reachability, device memory, graphics quality, editor flag. The headless back
// end sets these from the command line, the input script and tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/screen_overlays.h"

namespace sky {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Log;

class Application {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    explicit Application(Log& log) : log_(log) {}

    // Logs the address and hands it to the platform's opener, if the back end installed one
    // (the desktop's system browser); headless runs only log it.
    void openURL(const std::string& url);
    void setUrlOpener(std::function<void(const std::string&)> opener) { urlOpener_ = std::move(opener); }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    int targetFrameRate = -1;
    int sleepTimeout = kSystemSetting;
    bool isEditor = false;
    // The platform's master volume, 0 (silent) to 1, over every sound of the game.
    float masterVolume = 1.0f;
    // The game's own sound switch: while set, nothing is heard, whatever the master volume.
    bool muted = false;

    bool isFocused() const { return focused_; }
    // A focus change reaches the components at the start of the next frame.
    void setFocus(bool focused) { pendingFocus_ = focused ? 1 : 0; }
    // Called by the world: the change to deliver this frame, if any.
    bool takeFocusChange(bool& focused);

    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int systemMemorySize = 4096;  // MB

    static const std::vector<std::string>& qualityNames();
    int qualityLevel() const { return qualityLevel_; }
    void setQualityLevel(int level);

    // Ads and forms the platform shows over the game.
    ScreenOverlays& overlays() { return overlays_; }
    const ScreenOverlays& overlays() const { return overlays_; }

private:
    Log& log_;
    std::vector<std::string> openedUrls_;
    std::function<void(const std::string&)> urlOpener_;
    bool quitRequested_ = false;
    bool focused_ = true;
    int pendingFocus_ = -1;
    int qualityLevel_ = 3;
    ScreenOverlays overlays_;
};

}  // namespace sky
