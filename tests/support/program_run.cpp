/*
 * Runs the program either to its end or in the background. runProgram blocks in the shell, then
 * reads both capture files back into the outcome, so calls sharing a folder and tag overwrite each
 * other's files. startProgram forks and execs without a shell and returns the pid at once.
 * ProgramTest supplies the folder and deletes it with everything captured there.
 */
#include "support/program_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/test_world.h"

namespace sky::test {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

const char* programPath() { return SKY_BINARY; }

pid_t startProgram(const std::vector<std::string>& args, const std::filesystem::path& errFile) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or flush twice.
        if (fd < 0 || null < 0) ::_exit(126);
        ::dup2(fd, 2);
        ::dup2(null, 1);
        std::vector<char*> argv{const_cast<char*>(programPath())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

ProgramOutcome runProgram(const std::filesystem::path& dir, const std::string& args, const ProgramCall& how) {
    const std::filesystem::path out = dir / (how.tag + ".out"), err = dir / (how.tag + ".err");
    std::string cmd = how.before + how.env + " ";
    // The environment text stands before timeout, which passes it on to the program.
    if (how.timeLimit > 0) cmd += "timeout -s KILL " + std::to_string(how.timeLimit) + " ";
    cmd += quoted(programPath()) + " " + args + " >" + quoted(out) + " 2>" + quoted(err);
    const int status = std::system(cmd.c_str());
    ProgramOutcome r;
    // The shell (and timeout) report a program killed by a signal as 128 + the signal.
    r.status = WIFEXITED(status) && WEXITSTATUS(status) > 128 ? -1 : status;
    // An exit with 3 gives code 3; a kill reported as 137 has become status -1 above, so code is
    // -1.
    r.code = r.status >= 0 && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

ProgramTest::ProgramTest(const std::string& label) : dir(freshTempDir(label)) {}

ProgramTest::~ProgramTest() { std::filesystem::remove_all(dir); }

std::filesystem::path ProgramTest::write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir / name).parent_path());
    // The temporary stream closes at the semicolon, so the text is written out before the path is
    // returned.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
}

}  // namespace sky::test
