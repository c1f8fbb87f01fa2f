/*
 * Checks how readNumberList cuts a text at any of the given separator characters and reads each
 * word as a double. Runs of separators give no empty entries, while a character outside the set
 * stays in its word, so "1,2" cut at spaces is just 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expression/number_list.h"

namespace Pellix {
namespace {

TEST(NumberList, Cases) {
    struct Case {
        std::string text;
        std::string separators;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"1 -2 3.5", " ", {1, -2, 3.5}},
        {"1,2", " ", {1}},
        {"(1,2);(3,4)", " (),;.", {1, 2, 3, 4}},
        {"  7   8 ", " ", {7, 8}},
        {"", " ", {}},
        {"   ", " ", {}},
        {"pi x y X", " ", {0, 0, 0, 0}},
        {"+ cos exp == <", " ", {0, 1, 1, 1, -1}},
        // Operator words read as the operator applied to zeros; the degree sign in either spelling
        // is exclusive or.
        {"\xB0 \xC2\xB0 \xC2", " ", {-1, -1, 0}},
        {"1e2 .5 12ab", " ", {100, 0.5, 12}},
        {"1\t2", " ", {1}},
    };
    for (const Case& c : cases) EXPECT_EQ(readNumberList(c.text, c.separators), c.expected) << c.text;
}

// NaN differs from itself, so these results cannot stand in the table above, which compares whole
// vectors.
TEST(NumberList, DivisionsByZeroGiveNaN) {
    const std::vector<double> v = readNumberList("/ % 3", " ");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], 3);
}

}  // namespace
}  // namespace Pellix
