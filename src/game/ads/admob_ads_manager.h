#pragma once
// The AdMob manager's class. For now it carries the class-level flag that the MAX manager
// and the menu also write; the manager's behaviour joins it here.
#include "engine/component.h"

namespace sky {

class AdmobAdsManager : public Component {
public:
    // The app-open suppression flag: while true, the next return of the application to the
    // foreground shows no app-open ad and clears the flag. Set just before the game itself
    // covers the app or sends the player out of it; cleared by the full-screen close
    // handlers. Main thread only, like every ad flag.
    static inline bool _appopenShow = true;

    static void resetClassFlags() { _appopenShow = true; }
};

}  // namespace sky
