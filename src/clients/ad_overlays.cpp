#include "clients/ad_overlays.h"

namespace sky {

namespace {
std::string formatName(const std::string& kind) {
    if (kind == "mrec") return "medium rectangle";
    if (kind == "app_open") return "app open";
    return kind;
}
}  // namespace

ScreenOverlay adViewOverlay(int id, const std::string& kind, const std::string& network, int width, int height,
                            float x, float y) {
    ScreenOverlay o;
    o.id = id;
    o.kind = kind;
    o.network = network;
    o.label = "Test ad · " + formatName(kind);
    o.anchor = Vec2(x, y);
    o.pivot = Vec2(x, y);
    o.size = Vec2(static_cast<float>(width * 2), static_cast<float>(height * 2));
    return o;
}

ScreenOverlay fullScreenAdOverlay(int id, const std::string& kind, const std::string& network, float secondsLeft,
                                  std::function<void()> close) {
    ScreenOverlay o;
    o.id = id;
    o.kind = kind;
    o.network = network;
    o.label = "Test ad · " + formatName(kind);
    o.fullScreen = true;
    o.anchor = Vec2(0.5f, 0.5f);
    o.pivot = Vec2(0.5f, 0.5f);
    o.size = Vec2(1280.0f, 720.0f);
    o.secondsLeft = secondsLeft;
    o.buttons = {"Close"};
    o.onButton = [close = std::move(close)](int) { close(); };
    return o;
}

}  // namespace sky
