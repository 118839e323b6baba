// A small scene file cannot make the program use gigabytes: the fan-out fixture (10 000
// copies of a template with a name of 100 KB once expanded) is refused at the loader's
// budget, with short messages, and the program's peak memory is read from outside.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/program_run.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

struct ScenePeak {
    int status = -1;
    long peakKb = 0;  // the child's largest resident set
    std::string err;
};

// Runs the program with `args` and reads its peak memory from the kernel's account of it.
ScenePeak runMeasured(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path errFile = dir / "measured.err";
    const pid_t child = test::startProgram(args, errFile);
    ScenePeak out;
    rusage usage {};
    ::wait4(child, &out.status, 0, &usage);
    out.peakKb = usage.ru_maxrss;
    out.err = test::slurp(errFile);
    return out;
}

struct SceneMemory : test::ProgramTest {
    SceneMemory() : ProgramTest("scene-memory") {}
};

TEST_F(SceneMemory, TemplateFanOutIsRefusedWithinABoundedPeak) {
    std::string scene = test::slurp(fs::path(SKY_SOURCE_DIR) / "tests/fixtures/scenes/fan_out.json");
    const std::string placeholder = "\"LONG_NAME\"";
    const size_t at = scene.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, placeholder.size(), "\"" + std::string(100000, 'n') + "\"");
    write("content/scenes/fan_out.json", scene);
    write("content/build_list.json", R"(["fan_out"])");

    const ScenePeak run = runMeasured(dir, {"--check-content", "--content", (dir / "content").string()});
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("the scene's templates expand to more than 32 MiB"), std::string::npos)
        << run.err.substr(0, 2000);
    // Every line short, and a bounded number of them (the rest are counted).
    std::istringstream lines(run.err);
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LT(line.size(), 1000u) << line.substr(0, 300);
    EXPECT_LE(count, 60u);
    EXPECT_NE(run.err.find("more problems"), std::string::npos);
    // Unbounded, this file took 2 GB; within the budget, about 80 MB (more under sanitizers).
    EXPECT_LT(run.peakKb, 400L * 1024) << "peak " << run.peakKb / 1024 << " MB";
    RecordProperty("peak_kb", std::to_string(run.peakKb));
}

}  // namespace
}  // namespace sky
