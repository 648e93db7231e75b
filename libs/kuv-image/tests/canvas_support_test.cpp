/*
 * Checks the packed canvas answer against a headless tree whose shared record sets the
 * capabilities and formats it reports and logs its operations. The cases cover the value of each
 * byte, when the formats are asked for, the cached answer, and a tree that is absent or busy.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/image/canvas_support.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv::testing {
namespace {

// Each case on its own thread: the answer is cached per thread.
TEST(CanvasSupport, AskedOnceFromTheInstalledTree) {
    struct Case {
        SupportLevel bitmap, pdf;
        std::vector<std::uint8_t> formats;
        std::uint32_t answer;
        bool formats_asked;
    };
    // Partial support counts as support, so the first row sets all three bytes, and code 0 is
    // found although it is listed second. The second row lists only code 1, which leaves the top
    // byte clear. The third lists code 0, but without bitmap support the list is not asked for.
    const std::vector<Case> cases{
        {SupportLevel::Native, SupportLevel::Partial, {3, 0}, 0x010101, true},
        {SupportLevel::Native, SupportLevel::Unsupported, {1}, 0x000001, true},
        {SupportLevel::Unsupported, SupportLevel::Native, {0}, 0x000100, false},
    };
    for (const Case& c : cases) {
        on_fresh_thread([&] {
            auto record = std::make_shared<HeadlessTree::Record>();
            auto tree = std::make_unique<HeadlessTree>(record);
            record->capabilities[static_cast<std::size_t>(Cap::CanvasBitmap)] = c.bitmap;
            record->capabilities[static_cast<std::size_t>(Cap::CanvasPdf)] = c.pdf;
            record->canvas_formats = c.formats;
            install_tree(std::move(tree));
            EXPECT_EQ(canvas_support(), c.answer);
            EXPECT_EQ(std::ranges::count(record->operations, "encode_formats"), c.formats_asked ? 1 : 0);
            // The tree now denies everything, so an unchanged answer can only come from the cache.
            record->capabilities.fill(SupportLevel::Unsupported);
            EXPECT_EQ(canvas_support(), c.answer) << "cached";
            install_tree(nullptr);
        });
    }
}

TEST(CanvasSupport, ABusyTreeAnswersAllClearAndIsAskedAgainLater) {
    on_fresh_thread([] {
        auto record = std::make_shared<HeadlessTree::Record>();
        auto tree = std::make_unique<HeadlessTree>(record);
        record->capabilities[static_cast<std::size_t>(Cap::CanvasPdf)] = SupportLevel::Native;
        // This zero must not be cached, or the last check would miss the PDF support.
        EXPECT_EQ(canvas_support(), 0u) << "no tree";
        bool asked_while_busy = false;
        // Starts at 1 so that the 0 expected below shows that the hook ran.
        std::uint32_t busy_answer = 1;
        record->on_operation = [&](std::string_view) {
            if (asked_while_busy) return;
            asked_while_busy = true;
            // Runs inside the `with_tree` access below, while the tree is already in use.
            busy_answer = canvas_support();
        };
        install_tree(std::move(tree));
        with_tree([](Tree& tree) { tree.child_count(NodeId{}); });
        EXPECT_EQ(busy_answer, 0u);
        record->on_operation = nullptr;
        EXPECT_EQ(canvas_support(), 0x000100u);
        install_tree(nullptr);
    });
}

} // namespace
} // namespace kuv::testing
