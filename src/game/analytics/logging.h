#pragma once
// Developer lines on the platform log, as the ad managers write them.
#include <concepts>
#include <sstream>
#include <string_view>

namespace sky {

class Logging {
public:
    // Writes `message` as an ordinary line; without a world there is no log and nothing to do.
    static void Log(std::string_view message);
    template <class T>
        requires(!std::convertible_to<const T&, std::string_view>)
    static void Log(const T& message) {
        std::ostringstream text;
        text << message;
        Log(std::string_view(text.str()));
    }
};

}  // namespace sky
