#pragma once
// The scene loader: loads its target in the background, fills its bar at 0.2 a second with
// the percentage beside it, and lets the new scene in once the bar is full and the load ready.
#include <string>

#include "engine/component.h"

namespace sky {

class Image;
class Text;

class ZebAsync_Loading : public Component {
public:
    static inline Ref<ZebAsync_Loading> instance;

    Ref<Image> loadingSlider;
    Ref<Text> loadingText;

    void loadButton();
    void loadButtonForMainMenu();
    Routine LoadingRoutine(std::string target);

protected:
    void onStart() override;
};

}  // namespace sky
