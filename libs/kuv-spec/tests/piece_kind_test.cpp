/*
 * Fixes the mapping from piece kind strings to numeric codes, and which kinds have a text
 * baseline. Both tests walk a table and report the kind that failed. The codes are written out as
 * plain numbers, so reordering the enumeration shows up here as a failure.
 */
#include <kuv/spec/piece_kind.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

struct KindCase {
    std::string kind;
    int code;
};

TEST(PieceKind, MapsEveryBuiltInStringAndNothingElse) {
    // 255 is the answer for any string outside the built-in set. Matching is exact: case, blanks,
    // a missing last letter and an added suffix each lead to 255. The last case is nine letters
    // plus a NUL, length 10, and fails if the lookup stops at the NUL instead of comparing
    // lengths.
    const KindCase cases[] = {
        {"kuv.container", 0},     {"kuv.label", 1},        {"kuv.button", 2},
        {"kuv.toggle", 3},        {"kuv.slider", 4},       {"kuv.text_field", 5},
        {"kuv.text_area", 6},     {"kuv.picker", 7},       {"kuv.divider", 8},
        {"kuv.scroll", 9},        {"kuv.image", 10},       {"kuv.progress", 11},
        {"kuv.canvas", 12},       {"kuv.nav", 13},         {"kuv.nav_page", 14},
        {"kuv.nav_menu", 15},     {"kuv.list", 16},        {"kuv.list_cell", 17},
        {"kuv.tree", 18},         {"kuv.cover", 19},       {"kuv.inspector", 20},
        {"kuv.inspector_pane", 21}, {"kuv.split", 22},     {"kuv.split_pane", 23},
        {"kuv.list_item", 24},
        {"", 255},                {"kuv.Label", 255},      {"KUV.LABEL", 255},
        {" kuv.label", 255},      {"kuv.label ", 255},     {"kuv.labels", 255},
        {"kuv.layout", 255},      {"kuv.settings_row", 255},
        {"kuv.inspector_pan", 255}, {"kuv.list_cell_x", 255}, {"kuv.nav_page_one", 255},
        {std::string("kuv.label\0", 10), 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(static_cast<int>(kuv::piece_kind_of(c.kind)), c.code);
    }
}

TEST(PieceKind, BaselineFollowsTheKind) {
    // "my.chart" is not a built-in kind and still has a baseline, so false belongs to particular
    // built-in kinds and is not the fallback.
    const std::pair<const char*, bool> cases[] = {
        {"kuv.label", true},       {"kuv.button", true},    {"kuv.text_field", true},
        {"kuv.text_area", true},   {"kuv.picker", true},    {"kuv.tree", true},
        {"kuv.list_item", true},   {"my.chart", true},      {"kuv.container", false},
        {"kuv.scroll", false},     {"kuv.image", false},    {"kuv.toggle", false},
        {"kuv.list", false},       {"kuv.list_cell", false}, {"kuv.split_pane", false},
    };
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(kuv::piece_has_baseline(kind), expected);
    }
}

} // namespace
