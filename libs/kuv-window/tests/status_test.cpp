#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/window/status.hpp>

#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

using StatusTest = CoreTest;

TEST_F(StatusTest, RefreshFollowsTheRule) {
    struct Case {
        StatusMode mode;
        bool menu;
        bool wanted;
    };
    for (const Case c : {Case{StatusMode::Auto, false, false}, Case{StatusMode::Auto, true, true},
                         Case{StatusMode::On, false, true}, Case{StatusMode::Off, true, false}}) {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << c.menu);
        record->status_item_requests.clear();
        status::set_mode(c.mode);
        status::set_menu(c.menu ? std::vector<AnyValue>{AnyValue::make<int>(1)} : std::vector<AnyValue>{});
        EXPECT_EQ(status::wanted(), c.wanted);
        status::refresh();
        EXPECT_EQ(record->status_item_requests, c.wanted ? std::vector<bool>{true} : std::vector<bool>{})
            << "off or unwanted sends nothing, not even a hide";
    }
}

} // namespace
} // namespace kuv::testing
