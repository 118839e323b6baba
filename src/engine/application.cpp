/*
 * Holds the application state that needs more than a plain field: opened addresses, a focus change
 * kept until it is collected, and a clamped quality level.
 */
#include "engine/application.h"

#include "engine/log.h"

namespace sky {

void Application::openURL(const std::string& url) {
    openedUrls_.push_back(url);
    log_.info("Application: open URL " + url);
    if (urlOpener_) urlOpener_(url);
}

bool Application::takeFocusChange(bool& focused) {
    // Of several requests between two calls the last wins, and one matching the current state is
    // used up unreported.
    if (pendingFocus_ < 0) return false;
    bool next = pendingFocus_ == 1;
    pendingFocus_ = -1;
    if (next == focused_) return false;
    focused_ = next;
    focused = next;
    return true;
}

const std::vector<std::string>& Application::qualityNames() {
    static const std::vector<std::string> names{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return names;
}

void Application::setQualityLevel(int level) {
    int last = static_cast<int>(qualityNames().size()) - 1;
    qualityLevel_ = level < 0 ? 0 : (level > last ? last : level);
}

}  // namespace sky
