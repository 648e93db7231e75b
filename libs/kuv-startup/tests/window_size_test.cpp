/*
 * Checks how a window size is read from text and how the KUV_WINDOW variable changes an
 * application's default size. The first test runs the parser over a table of accepted and refused
 * texts. The second feeds apply_window_size from a map instead of the real environment and carries
 * one config through all its calls, so the order of its steps matters.
 */
#include <kuv/startup/startup.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(WindowSize, AcceptsTwoPositiveNumbersAroundALowerCaseX) {
    struct Case {
        const char* text;
        std::optional<kuv::Size> size;
    };
    // C's floating-point syntax accepts "inf" and "nan" as numbers, so these rows demand a finite
    // check besides the one for positive sides.
    const Case cases[] = {
        {"1024x768", kuv::Size{1024, 768}},
        {" 800 x 600 ", kuv::Size{800, 600}},
        {"1220.5x800", kuv::Size{1220.5, 800}},
        {"1024X768", std::nullopt},
        {"1024x", std::nullopt},
        {"x768", std::nullopt},
        {"0x600", std::nullopt},
        {"-800x600", std::nullopt},
        {"widexhigh", std::nullopt},
        {"1024x768x2", std::nullopt},
        {"infx600", std::nullopt},
        {"nanx600", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.text);
        EXPECT_EQ(kuv::startup::parse_window_size(test_case.text), test_case.size);
    }
}

TEST(WindowSize, OnlyAValidVariableReplacesTheDefaultSize) {
    auto reader = [](std::map<std::string, std::string> values) -> kuv::env::Reader {
        return [values](const std::string& name) -> std::optional<std::string> {
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    };
    kuv::AppConfig config;
    config.default_size = {1220, 800};
    kuv::startup::apply_window_size(config, reader({}));
    EXPECT_EQ(config.default_size, (kuv::Size{1220, 800}));
    kuv::startup::apply_window_size(config, reader({{"KUV_WINDOW", "640x\xff"}}));
    EXPECT_EQ(config.default_size, (kuv::Size{1220, 800}));
    kuv::startup::apply_window_size(config, reader({{"KUV_WINDOW", "0x480"}}));
    EXPECT_EQ(config.default_size, (kuv::Size{1220, 800}));
    // The valid size comes last, because the earlier steps can only show that 1220 by 800 was kept
    // while nothing has replaced it.
    kuv::startup::apply_window_size(config, reader({{"KUV_WINDOW", "640x480"}}));
    EXPECT_EQ(config.default_size, (kuv::Size{640, 480}));
}

} // namespace
