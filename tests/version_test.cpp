#include "vezured_version.h"

#include <gtest/gtest.h>

#include <regex>

// The client compares this text with the server's required version, so its shape matters.
TEST(Version, IsFourDottedNumbers) {
    EXPECT_TRUE(std::regex_match(VEZURED_VERSION, std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
}
