// The content check: every scene of the build list and the content folder decoded into a
// scratch world, every problem listed.
#include <cstdio>

#include "app/headless.h"
#include "engine/scene_manager.h"
#include "game/game_types.h"

namespace sky {

int runContentCheck(const Options& options) {
    registerGameTypes();
    std::filesystem::path content = options.contentDir.empty() ? defaultContentDir() : options.contentDir;
    auto problems = SceneManager::checkAll(content);
    for (auto& p : problems) std::fprintf(stderr, "%s\n", p.text().c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "content check: %zu problem(s) in %s\n", problems.size(), content.c_str());
        return 1;
    }
    std::printf("content check: every scene of %s is sound\n", content.c_str());
    return 0;
}

}  // namespace sky
