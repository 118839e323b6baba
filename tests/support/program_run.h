#pragma once
// The skyward program run as a child process, as a player or a tool runs it: one shell
// command line, its output and error output caught in files of the test's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sky::test {

// The whole file, byte for byte ("" when it cannot be read).
std::string slurp(const std::filesystem::path& file);
// `p` in single quotes, for a shell command line.
std::string quoted(const std::filesystem::path& p);
// The program the tests run.
const char* programPath();

struct ProgramOutcome {
    int status = -1;  // as from waitpid, so an exit tells from a signal; -1: killed (a signal, the time limit)
    int code = -1;    // the exit code; -1 when it did not exit
    std::string out, err;
    bool exited(int c) const { return code == c; }
};

struct ProgramCall {
    std::string env;     // put before the program, e.g. "ASAN_OPTIONS=detect_leaks=0" or "env -u DISPLAY"
    std::string before;  // shell commands before it, e.g. "ulimit -f 0; "
    int timeLimit = 0;   // seconds before it is killed (so a hang fails the case, not the suite); 0: none
    std::string tag = "run";  // its output goes to DIR/TAG.out and DIR/TAG.err
};

// Runs `skyward ARGS` (ARGS as a shell reads them) with its output in `dir`.
ProgramOutcome runProgram(const std::filesystem::path& dir, const std::string& args, const ProgramCall& how = {});

// Starts `skyward ARGS` (each one word, no shell) as a child process with its error output
// in `errFile` and its output thrown away; the caller waits for it. The child exits 126
// when it cannot open those files, 127 when the program does not start.
pid_t startProgram(const std::vector<std::string>& args, const std::filesystem::path& errFile);

// A fixture with a fresh folder of its own (removed after the test) to run the program in.
struct ProgramTest : testing::Test {
    explicit ProgramTest(const std::string& label);
    ~ProgramTest() override;
    ProgramOutcome run(const std::string& args, const ProgramCall& how = {}) const { return runProgram(dir, args, how); }
    // The option that points the program at the fixture's data folder, DIR/data.
    std::string data() const { return "--data-dir " + quoted(dir / "data"); }
    // Writes DIR/NAME (folders made as needed) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const;

    std::filesystem::path dir;
};

}  // namespace sky::test
