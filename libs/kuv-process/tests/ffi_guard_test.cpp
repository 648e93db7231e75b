/*
 * Runs bodies that return or throw through ffi_guard, with and without a fallback value, and
 * checks the answer, the captured log records and a counter raised by the recovery hook. That
 * counter is never reset, so the fixture notes its value before each test and compares
 * differences. The death test stays outside the fixture because it needs a process without a hook.
 */
#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/process/ffi_guard.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

int g_recoveries = 0;
void count_recovery() { ++g_recoveries; }

constexpr std::string_view kTarget = "kuv_process::ffi_guard";

class FfiGuard : public ::testing::Test {
protected:
    void SetUp() override {
        kuv::set_recovery_hook(&count_recovery);
        ASSERT_EQ(kuv::recovery_hook(), &count_recovery) << "another hook was installed first";
        // Set again before each test, because one of them switches logging off and does not switch
        // it back.
        kuv::log::set_threshold(kuv::log::Level::Info);
        m_recoveries_before = g_recoveries;
    }
    int recoveries() const { return g_recoveries - m_recoveries_before; }

private:
    int m_recoveries_before = 0;
};

TEST_F(FfiGuard, NormalRunReturnsTheBodysResultAndReportsNothing) {
    kuv::log::Capture capture;
    EXPECT_EQ(kuv::process::ffi_guard(-1, [] { return 7; }), 7);
    bool ran = false;
    kuv::process::ffi_guard([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(recoveries(), 0);
}

TEST_F(FfiGuard, EachFailureIsLoggedOnceWithItsMessageAndRecovered) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string message;
    };
    // The cases reach each catch clause of panic_message: the number 42, for example, matches no
    // typed clause and gets the placeholder text.
    const Case cases[] = {
        {"framework panic", [] { throw kuv::Panic("kuv: no tree installed on this thread"); },
         "kuv: no tree installed on this thread"},
        {"standard exception", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"static text", [] { throw "borrowed text"; }, "borrowed text"},
        {"owned text", [] { throw std::string("owned text"); }, "owned text"},
        {"number", [] { throw 42; }, "<non-string panic>"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        kuv::log::Capture capture;
        // Recoveries add up across the loop: in the third case this is 2 and the count afterwards
        // 3.
        const int before = recoveries();
        // The body throws before its return, so false can only be the fallback.
        EXPECT_FALSE(kuv::process::ffi_guard(false, [&] {
            test_case.fail();
            return true;
        }));
        const auto records = capture.records();
        // Fatal on mismatch, since the lines below index the first record.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, kuv::log::Level::Error);
        EXPECT_EQ(records[0].target, kTarget);
        EXPECT_EQ(records[0].message, "panic contained at an FFI boundary: " + test_case.message);
        EXPECT_EQ(recoveries() - before, 1);
    }
}

TEST_F(FfiGuard, WithLoggingOffTheHookStillRuns) {
    kuv::log::set_threshold(kuv::log::Level::Off);
    kuv::log::Capture capture;
    kuv::process::ffi_guard([] { throw kuv::Panic("quiet"); });
    EXPECT_TRUE(capture.records().empty());
    EXPECT_EQ(recoveries(), 1);
}

// Runs in a fresh process, where no recovery hook has been installed yet.
TEST(FfiGuardDeathTest, BeforeAnyHookIsInstalledAFailureIsOnlyLogged) {
    // This style runs the test binary anew for the child instead of only forking, so hooks set by
    // earlier tests are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 2 means a hook was already present, 1 a wrong answer.
    EXPECT_EXIT(
        {
            kuv::log::init_logger();
            if (kuv::recovery_hook() != nullptr) std::_Exit(2);
            const int answer = kuv::process::ffi_guard(5, []() -> int { throw kuv::Panic("too early"); });
            std::_Exit(answer == 5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ERROR kuv_process::ffi_guard: panic contained at an FFI boundary: too early");
}

} // namespace
