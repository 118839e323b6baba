// The README's examples do what their comments say: every command block marked
// `<!-- example: CLAIM; CLAIM; ... -->` runs in a fresh folder, with `skyward` the built
// program, and each claim of its marker is checked (see the README for the claims).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A marker's text is split at semicolons and parseClaim turns each part into one of these.
// examplesOf gathers them with the commands of the block below the marker, and the test runs those
// commands through a shell in a folder of their own. Each claim is then held against the exit
// code, the captured standard output or the JSON dump that the block's last command is made to
// write.
struct Claim {
    std::string kind;                // exit, scene, text, store, says
    std::vector<std::string> words;  // its arguments; a quoted one without its quotes
};

struct Example {
    // Counted from 1, so that a failure message points at the place an editor shows.
    int line = 0;  // of the marker in README.md
    std::vector<Claim> claims;
    std::vector<std::string> lines;  // the block's commands
};

// "text Canvas/LevelText \"Level  8\"" -> {text, [Canvas/LevelText, Level  8]}
bool parseClaim(const std::string& text, Claim& out) {
    // A quote opens a quoted word only where a word starts; inside a bare word it is an ordinary
    // character. There is no escape, so a quoted word cannot hold a quote, while "" gives an empty
    // word.
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '"') {
            const size_t end = text.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // For the last word find returns npos; the min turns that into the text's length, so
            // that i lands on the end and the loop stops.
            const size_t end = std::min(text.find(' ', i), text.size());
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    // Blank text has no kind, and the front() and begin() + 1 below need at least one word.
    if (words.empty()) return false;
    out.kind = words.front();
    out.words.assign(words.begin() + 1, words.end());
    return true;
}

// The marked blocks of `readme`; a marker that is not followed by a block, or a claim that
// cannot be read, is a failure of the test.
std::vector<Example> examplesOf(const std::string& readme) {
    std::vector<Example> out;
    std::istringstream in(readme);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const std::string open = "<!-- example:", close = "-->";
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only a marker that starts in the line's first column counts.
        if (lines[i].rfind(open, 0) != 0) continue;
        Example e;
        e.line = static_cast<int>(i) + 1;
        const size_t end = lines[i].rfind(close);
        EXPECT_NE(end, std::string::npos) << "README.md:" << e.line << ": the marker ends with -->";
        // The check above does not stop the test, so a marker without its end is still read, up to
        // the end of the line.
        std::string claims = lines[i].substr(open.size(), end == std::string::npos ? std::string::npos : end - open.size());
        std::istringstream parts(claims);
        // The split knows nothing of quotes: a claim's quoted text must not contain a semicolon,
        // or it is cut in two there.
        for (std::string part; std::getline(parts, part, ';');) {
            Claim c;
            // Lets a marker end in a semicolon without adding an empty claim.
            if (part.find_first_not_of(' ') == std::string::npos) continue;
            EXPECT_TRUE(parseClaim(part, c)) << "README.md:" << e.line << ": cannot read the claim '" << part << "'";
            e.claims.push_back(c);
        }
        // The fence has to be the very next line and bare: a blank line between, or a language
        // name after the backticks, fails here.
        EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1] == "```") << "README.md:" << e.line << ": a block follows the marker";
        for (size_t j = i + 2; j < lines.size() && lines[j] != "```"; ++j) e.lines.push_back(lines[j]);
        out.push_back(e);
    }
    return out;
}

TEST(ReadmeExamples, EveryMarkedBlockDoesWhatItsMarkerClaimsOnAFreshFolder) {
    const std::vector<Example> examples = examplesOf(test::slurp(fs::path(SKY_SOURCE_DIR) / "README.md"));
    // Without this the loop below would have nothing to check and the test would pass.
    ASSERT_FALSE(examples.empty()) << "README.md marks no example";
    for (const Example& e : examples) {
        SCOPED_TRACE("the example at README.md:" + std::to_string(e.line));
        const fs::path dir = test::freshTempDir("readme");
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "tmp");
        // The commands say plain skyward; the link gives the built program that name in a folder
        // put first on PATH.
        fs::create_symlink(test::programPath(), dir / "bin" / "skyward");

        // The last command runs the program; it also writes the dump the claims are read from.
        std::vector<std::string> lines = e.lines;
        // Steps back over trailing blank and comment lines: for a command, an empty line and "#
        // done", last goes from 3 to 1. The blank test comes first so that [0] is not read from an
        // empty line.
        size_t last = lines.size();
        while (last > 0 && (lines[last - 1].find_first_not_of(' ') == std::string::npos || lines[last - 1][0] == '#'))
            --last;
        ASSERT_GT(last, 0u);
        // A reference, so that the option inserted below ends up in the lines written to the
        // script.
        std::string& run = lines[last - 1];
        ASSERT_EQ(run.rfind("skyward ", 0), 0u) << "the block ends with a skyward run: " << run;
        // The option has to go before a trailing comment, or the shell would ignore it: "skyward
        // --headless  # try it" becomes "skyward --headless --dump FILE  # try it". The comment is
        // found by two spaces and a hash.
        const size_t comment = run.find("  #");
        run.insert(comment == std::string::npos ? run.size() : comment, " --dump " + test::quoted(dir / "dump.json"));
        {
            // The inner scope closes the file, so the whole script is on disk before the shell
            // reads it.
            std::ofstream script(dir / "example.sh");
            for (const std::string& l : lines) script << l << "\n";
        }
        // With -e the first failing command ends the script and its status becomes the exit code,
        // so a later command cannot hide it. out and err land in the example's folder because the
        // cd comes first.
        const std::string cmd = "cd " + test::quoted(dir) + " && PATH=" + test::quoted(dir / "bin") + ":\"$PATH\" TMPDIR=" +
                                test::quoted(dir / "tmp") + " sh -e example.sh >out 2>err";
        const int status = std::system(cmd.c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string out = test::slurp(dir / "out"), err = test::slurp(dir / "err");
        // The false asks for a discarded value instead of an exception on text that is not JSON. A
        // run that leaves no dump can then still have its exit and says claims checked.
        const nlohmann::json dump = nlohmann::json::parse(test::slurp(dir / "dump.json"), nullptr, false);
        // Points into dump, or is null when there is no dump or no object with that path.
        auto object = [&](const std::string& path) -> const nlohmann::json* {
            if (!dump.is_object()) return nullptr;
            for (const auto& o : dump["objects"])
                if (o["path"] == path) return &o;
            return nullptr;
        };
        for (const Claim& c : e.claims) {
            const auto& w = c.words;
            // The number of arguments is part of each match, so a known kind with a wrong count
            // falls through to the failure at the end.
            if (c.kind == "exit" && w.size() == 1) {
                EXPECT_EQ(code, std::stoi(w[0])) << err.substr(0, 2000);
            } else if (c.kind == "says" && w.size() == 1) {
                EXPECT_NE(out.find(w[0]), std::string::npos) << "no line says \"" << w[0] << "\"";
            } else if (c.kind == "scene" && w.size() == 1) {
                ASSERT_TRUE(dump.is_object()) << "no dump: " << err.substr(0, 2000);
                EXPECT_EQ(dump["scene"], w[0]);
            } else if (c.kind == "text" && w.size() == 2) {
                const nlohmann::json* o = object(w[0]);
                ASSERT_NE(o, nullptr) << "no object " << w[0] << " at the end";
                // The default tells an object without a text apart from one whose text is empty.
                EXPECT_EQ((*o).value("text", std::string("(no label)")), w[1]) << w[0];
            } else if (c.kind == "store" && w.size() == 2) {
                ASSERT_TRUE(dump.is_object()) << "no dump: " << err.substr(0, 2000);
                ASSERT_TRUE(dump["store"].contains(w[0])) << "nothing saved under " << w[0];
                // Compares JSON text, not values: a saved 3 is matched by the word 3, a saved 3.0
                // only by 3.0.
                EXPECT_EQ(dump["store"][w[0]].dump(), w[1]) << w[0];
            } else {
                ADD_FAILURE() << "unknown claim '" << c.kind << "' with " << w.size() << " arguments";
            }
        }
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace sky
