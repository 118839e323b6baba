// The one reader of data files: what it refuses, and that it says why instead of throwing.
#include "engine/data_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/test_world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// Feeds good and bad input to the data file helpers and checks both the result and the wording of
// the error. The JSON and file tests walk tables of named cases, where a refusal has to return
// false and leave its reason in the caller's string; the number test calls the converters directly
// at the edges of float and int. The nesting cases get their text from this helper: a depth of 3
// gives "[[[]]]".
std::string nestedArrays(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

TEST(DataFile, JsonProblemsAreMessagesNotExceptions) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string message;
    };
    // Both sides of the depth limit are tried, so an off-by-one shows. The quoted run of 1000
    // brackets would pass 256 if the depth count ignored strings.
    const std::vector<Case> cases = {
        {"sound", R"({"a": [1, 2.5, -3e10]})", true, ""},
        {"a number beyond a double", R"({"a": 1e999})", false, "number overflow parsing '1e999'"},
        {"a negative number beyond a double", "[-1e400]", false, "number overflow"},
        {"bad syntax", R"({"a": })", false, "parse error"},
        {"nesting at the limit", nestedArrays(kMaxJsonDepth), true, ""},
        {"nesting past the limit", nestedArrays(kMaxJsonDepth + 1), false, "nested more than 256 deep"},
        {"brackets inside strings do not count", "[\"" + std::string(1000, '[') + "\"]", true, ""},
        {"nesting far past the limit", nestedArrays(100000), false, "nested more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json j;
        std::string error;
        EXPECT_EQ(parseJson(c.text, j, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("not valid JSON: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

// The largest float is about 3.4e38, so 3.0e38 fits and 1e39 does not, though both are ordinary
// doubles.
TEST(DataFile, NumbersAreCheckedAgainstTheirFields) {
    float f = 0.0f;
    int i = 0;
    EXPECT_TRUE(jsonFloat(Json(3.0e38), f));
    EXPECT_FALSE(jsonFloat(Json(1e39), f));
    EXPECT_FALSE(jsonFloat(Json(-1e39), f));
    EXPECT_FALSE(jsonFloat(Json("1"), f));
    EXPECT_TRUE(jsonFloat(Json(1e-50), f));  // underflows to 0, which is a float
    EXPECT_TRUE(jsonInt(Json(-2147483648LL), i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(jsonInt(Json(2147483648LL), i));
    // 2^63 fits only an unsigned 64-bit number; taken as signed it would turn negative and slip
    // under an upper bound check.
    EXPECT_FALSE(jsonInt(Json(uint64_t(1) << 63), i));
    EXPECT_FALSE(jsonInt(Json(2.5), i));
}

TEST(DataFile, OnlySmallRegularFilesAreRead) {
    const fs::path dir = test::freshTempDir("data-file");
    // Each unnamed stream closes at the end of its statement, so the bytes are on disk before
    // anything is read.
    std::ofstream(dir / "small.txt") << "hello";
    std::ofstream(dir / "big.txt") << std::string(2000, 'x');
    ::mkfifo((dir / "fifo").c_str(), 0644);
    struct Case {
        const char* name;
        fs::path file;
        bool ok;
        std::string message;
    };
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // rule it out first would hang here.
    const std::vector<Case> cases = {
        {"a small file", dir / "small.txt", true, ""},
        {"a missing file", dir / "missing.txt", false, "cannot be read (No such file or directory)"},
        {"a folder", dir, false, "is not a regular file"},
        {"a device", "/dev/zero", false, "is not a regular file"},
        {"a FIFO without a writer", dir / "fifo", false, "is not a regular file"},
        {"a file over the limit", dir / "big.txt", false, "is larger than 1000 bytes"},
        {"a name too long", dir / std::string(300, 'n'), false, "File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text, error;
        EXPECT_EQ(readDataFile(c.file, text, error, 1000), c.ok) << error;
        if (c.ok) EXPECT_EQ(text, "hello");
        else EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(fileExists(dir / std::string(300, 'n'), error));
    EXPECT_EQ(error, "File name too long");
    // The string still holds the previous call's message, so finding it empty shows that a plain
    // missing file clears it and is no error.
    EXPECT_FALSE(fileExists(dir / "missing.txt", error));
    EXPECT_TRUE(error.empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
