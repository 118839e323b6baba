#pragma once
// How the simulated ad clients put their ads on screen: banners and medium rectangles at
// their position and size (density-independent pixels x 2 in reference units), full-screen
// ads over everything with their format, a countdown and a close button. Main thread only,
// like the overlays themselves.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/screen_overlays.h"

namespace sky {

// Ids each client uses, so that two clients never share one.
inline constexpr int kMaxOverlayIds = 1000;
inline constexpr int kAdMobOverlayIds = 2000;

// A banner ("banner") or medium rectangle ("mrec") of `width` x `height` dp whose corner
// (or edge centre, or centre) given by the fractions `x`, `y` sits at the same point of the
// screen: (0.5, 1) is top centre, (0, 0) bottom left.
ScreenOverlay adViewOverlay(int id, const std::string& kind, const std::string& network, int width, int height,
                            float x, float y);
// A full-screen ad of `kind` ("interstitial", "rewarded", "app_open") with `secondsLeft`
// to watch and a Close button that calls `close`.
ScreenOverlay fullScreenAdOverlay(int id, const std::string& kind, const std::string& network, float secondsLeft,
                                  std::function<void()> close);

// Puts a client's ads on screen as they are now: `up` are its ads to show, `shown` the ids
// it showed last time (updated). An ad already up keeps its place in the drawing order and
// takes its new placement and countdown; one no longer up is hidden.
void syncAdOverlays(ScreenOverlays& overlays, std::vector<ScreenOverlay> up, std::set<int>& shown);

}  // namespace sky
