// Builds without SDL2 and OpenGL ES have neither window nor pictures: the desktop run and
// --render say so in one line, and headless runs work as ever.
#include <cstdio>

#include "app/headless.h"
#include "app/pictures.h"

namespace sky {

namespace {
constexpr const char* kNoRenderer = "this build of skyward has no window or renderer (it was built without SDL2 and OpenGL ES)";
}

std::unique_ptr<Pictures> openOffscreenPictures(int, int, const std::filesystem::path&, std::string& error) {
    error = kNoRenderer;
    return nullptr;
}

int runDesktop(const Options&) {
    std::fprintf(stderr, "skyward: %s; run it with --headless\n", kNoRenderer);
    return 2;
}

}  // namespace sky
