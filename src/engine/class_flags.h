#pragma once
// Class-level fields that the game names (singletons, steering and ad flags) are
// process-wide by design. Each owner registers how to put them back to their start values,
// so that a test can begin from a fresh process state.
#include <functional>
#include <vector>

namespace sky {

class ClassFlags {
public:
    static void registerReset(std::function<void()> reset) { resets().push_back(std::move(reset)); }
    static void resetAll() {
        for (auto& r : resets()) r();
    }

private:
    static std::vector<std::function<void()>>& resets() {
        static std::vector<std::function<void()>> list;
        return list;
    }
};

}  // namespace sky
