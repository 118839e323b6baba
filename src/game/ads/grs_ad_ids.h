#pragma once
// Process-wide ad configuration. Only IfUseSmallBanner is consulted (by the AdMob manager's
// small banners); the rest are slots that keep their start values. No instance is made.
#include <cstdint>
#include <string>
#include <vector>

namespace sky {

class GRS_AdIDs {
public:
    GRS_AdIDs() = default;

    static const std::string& icon_linkKey() { return iconLinkKey_; }
    static void icon_linkKey(const std::string& value) { iconLinkKey_ = value; }
    static const std::string& fullinters_linkKey() { return fullintersLinkKey_; }
    static void fullinters_linkKey(const std::string& value) { fullintersLinkKey_ = value; }

    static inline bool Check_Banner = true;
    static inline bool Check_FullScreen = true;
    static inline bool Check_Native = true;
    static inline bool Check_Firebase = false;
    static inline bool checkAdIcon = false;
    static inline bool icon_firstload = false;
    static inline bool fullinters_firstload = false;
    static inline bool icon_iterate = false;
    static inline bool fullinters_iterate = false;
    static inline bool is_ParsingDone = false;
    static inline std::vector<std::string> Iconlist{};
    static inline std::vector<std::string> FullInst_list{};
    static inline bool Ads_Purchase = false;
    static inline int32_t ModeForPrint = 0;
    static inline bool IfUseSmallBanner = true;
    static inline bool IfUseMRec = true;
    static inline bool IfUseInetstitial = true;
    static inline bool UseCrossPermotion = true;
    static inline bool IfUseInterbeforegameplay = true;
    static inline bool IfUseInterinsidegameplay = true;
    static inline bool IfUseMRecbeforegameplay = true;
    static inline bool IfUseMRecinsidegameplay = true;
    static inline bool IfMRecUseNewRequest = true;
    static inline bool CanUseCPonfailedtoloadInter = true;
    static inline bool CanUseCPonfailedtoloadMRec = true;
    static inline bool CanUseCPonfailedtoloadBanner = true;
    static inline bool ifUseStaticInterstitial = true;
    static inline bool UseCPIcon = true;

    // The MAX settings the manager starts from; a scene may set others on the manager.
    static constexpr const char* kMaxSdkKey =
        "AYTNBwHqpaiWhe_YKi5NFcaSRPnoxlKelvrttltyE7kl2jZbgY9nhZy29ZUhRTBezYy990rnudc2GEOC_o6zfi";
    static constexpr const char* kMaxInterstitialId = "d1ccde0e7ded2fa0";
    static constexpr const char* kMaxRewardedId = "b04115fa2b62e735";
    static constexpr const char* kMaxBannerId = "620c12a2ffc92af8";
    static constexpr const char* kMaxMRecId = "8dbb20de3c41b5f3";
    static constexpr const char* kMaxAppOpenId = "f00309846b9c430b";
    static constexpr const char* kMaxTestDevice = "1bbde199-f2f8-4ffb-9902-a9ec8ed2c908";

    // Puts every field back to its start value (tests begin from a fresh process).
    static void resetClassFlags();

private:
    static inline std::string iconLinkKey_{};
    static inline std::string fullintersLinkKey_{};
};

}  // namespace sky
