#pragma once
// The privacy gate of the first scene: records the notice as accepted, shows the loading
// panel and, 10 seconds later, loads build index 1. The panel's bar fills with that wait.
#include <string>

#include "engine/component.h"

namespace sky {

class Image;

class PreScene : public Component {
public:
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> privacyPanel;
    // The loading panel's bar: its fill is the part of the wait gone by (scene setting).
    Ref<Image> loadingBar;
    std::string privacyPolicyUrl = "https://skyward.example/privacy";

    void PrivacyAccept();
    void PrivacyRead();
    void LoadScene();

protected:
    void onStart() override;
    void onUpdate() override;

private:
    static constexpr float kWaitSeconds = 10.0f;
    static constexpr float kConsentRecheck = 0.5f;  // seconds between looks at the consent step
    static constexpr float kAfterConsent = 1.0f;    // from the answer to the switch
    void showLoadingAndWait();
    double waitStartedAt_ = -1.0;  // scaled time the wait began; below 0 while not waiting
    bool heldForConsent_ = false;
};

}  // namespace sky
