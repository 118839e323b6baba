// The desktop window under a virtual X display (Xvfb): it opens, draws frames, real mouse
// clicks and key presses (XTest, through xdotool) reach the game's buttons, and a quit from
// the system (what closing the window sends) ends the run cleanly with the store intact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "engine/scene_manager.h"
#include "engine/ui/rect.h"
#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

using test::slurp;

bool onPath(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Where a control of the menu sits in window coordinates (origin top left) on a 1280x720 window.
Vec2 windowPointOf(const char* path) {
    test::TestWorld w;
    EXPECT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    GameObject* o = w->find(path);
    EXPECT_TRUE(o) << path;
    Vec2 c = o ? uiScreenRectOf(*o).center() : Vec2(0.0f);
    return Vec2(c.x, 720.0f - c.y);
}

TEST(DesktopWindow, OpensDrawsTakesRealClicksAndQuitsWithTheStoreIntact) {
    if (!SKY_WINDOW) GTEST_SKIP() << "this build has no window back end";
    ASSERT_TRUE(onPath("xvfb-run") && onPath("xdotool")) << "make deps installs xvfb and xdotool";
    const auto dir = test::freshTempDir("desktop");
    const Vec2 mode1 = windowPointOf("Canvas/MainMenu/Mode1");
    // The script shoots every fifth of a second of game time: the driver waits on those pictures
    // to know that frames went by, however slowly a loaded machine draws them.
    {
        std::ofstream script(dir / "s.txt");
        for (int k = 1; k <= 300; ++k) script << k * 0.2 << " screenshot " << (dir / "shots").string() << "/" << k << ".png\n";
    }
    std::filesystem::create_directories(dir / "shots");
    // (Mesa's software driver leaves a few bytes behind in its own module at exit: not ours.)
    std::ofstream(dir / "drive.sh") << "set -e\nexport ASAN_OPTIONS=detect_leaks=0\n"
        << "shots() { ls '" << (dir / "shots").string() << "' | wc -l; }\n"
        << "frames_go_by() { want=$(( $(shots) + 2 )); n=0; while [ $(shots) -lt $want ]; do sleep 0.05; n=$((n+1));"
        << " [ $n -lt 600 ] || { echo 'no frames drawn' >&2; exit 9; }; done; }\n"
        << test::quoted(test::programPath()) << " --data-dir '" << (dir / "data").string() << "' --scene MainAeroPlane --seconds 60"
        << " --script '" << (dir / "s.txt").string() << "' --dump '" << (dir / "w.json").string()
        << "' --screenshot '" << (dir / "last.png").string() << "'"
        << " >'" << (dir / "out").string() << "' 2>'" << (dir / "err").string() << "' &\n"
        << "pid=$!\n"
        << "win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Skyward$' | head -n 1)\n"
        << "frames_go_by\n"
        << "xdotool mousemove --window \"$win\" " << static_cast<int>(mode1.x) << " " << static_cast<int>(mode1.y)
        << "\nframes_go_by\nxdotool click 1\nframes_go_by\n"
        << "xdotool key Escape\nframes_go_by\nxdotool key Escape\nframes_go_by\n"
        << "kill -TERM $pid\n"  // SDL turns it into the quit event a window's close box sends
        << "wait $pid\n";
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' sh '" + (dir / "drive.sh").string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << slurp(dir / "err");

    // The click pressed Mode 1 (the saved mode is 0); Escape went back from its level list
    // to the menu, and again opened the exit panel; the dump at the end read the store back
    // after the quit.
    auto j = nlohmann::json::parse(slurp(dir / "w.json"));
    EXPECT_EQ(j["store"]["Mode"], 0);
    std::map<std::string, bool> shown;
    for (auto& o : j["objects"]) shown[o["path"].get<std::string>()] = o["activeInHierarchy"].get<bool>();
    EXPECT_FALSE(shown["Canvas/LevelSelection1"]);
    EXPECT_TRUE(shown["Canvas/MainMenu"]);
    EXPECT_TRUE(shown["Canvas/ExitPanel"]);
    EXPECT_GE(j["time"]["frames"].get<long long>(), 8 * 12);  // frames were drawn, not one
    EXPECT_TRUE(std::filesystem::file_size(dir / "last.png") > 1000);
    EXPECT_TRUE(std::filesystem::file_size(dir / "shots" / "1.png") > 1000);

    // The store on disk holds the mode after the window is gone.
    const test::ProgramOutcome get = test::runProgram(dir, "--data-dir " + test::quoted(dir / "data") + " prefs get Mode");
    ASSERT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "0\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sky
