#pragma once
// The privacy gate of the first scene: records the notice as accepted, shows the loading
// panel and, 10 seconds later, loads build index 1.
#include <string>

#include "engine/component.h"

namespace sky {

class PreScene : public Component {
public:
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> privacyPanel;
    std::string privacyPolicyUrl = "https://skyward.example/privacy";

    void PrivacyAccept();
    void PrivacyRead();
    void LoadScene();

protected:
    void onStart() override;

private:
    static constexpr float kConsentRecheck = 0.5f;  // seconds between looks at the consent step
    static constexpr float kAfterConsent = 1.0f;    // from the answer to the switch
    void showLoadingAndWait();
    bool heldForConsent_ = false;
};

}  // namespace sky
