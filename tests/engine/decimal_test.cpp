/*
 * Checks two ways of printing a float, plainDecimal and plainDecimalBySearch, against fixed
 * examples of the shortest text and then against each other over 20,000 values.
 */
#include "engine/decimal.h"

#include <gtest/gtest.h>

#include <random>

namespace sky {
namespace {

TEST(PlainDecimal, ShortestFormsOfFractions) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"}, {0.9f, "0.9"}, {0.45f, "0.45"}, {1.0f, "1"}, {0.1f + 0.2f, "0.3"},
        {1.0f / 3.0f, "0.33333334"}, {12.5f, "12.5"}, {-0.25f, "-0.25"}, {0.0001f, "0.0001"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(plainDecimal(value), text);
        EXPECT_EQ(plainDecimalBySearch(value), text);
    }
}

// The browser build prints with the search: it must say what std::to_chars says here.
TEST(PlainDecimal, SearchAgreesWithTheStandardLibrary) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        // The first 1000 values are the thousandths from 0 to 0.999; the rest come from a
        // generator with a fixed seed.
        const float v = i < 1000 ? static_cast<float>(i) * 0.001f : fraction(random);
        ASSERT_EQ(plainDecimalBySearch(v), plainDecimal(v)) << v;
    }
}

}  // namespace
}  // namespace sky
