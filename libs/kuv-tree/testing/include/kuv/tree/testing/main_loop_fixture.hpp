// A headless tree with the posters over the default GLib main context, as
// the toolkit runs them. Posted jobs outlive the test that posted them in
// that context, so a test's end runs those it left, while its own tree is
// still installed: none is left for the next test of the process.
#pragma once

#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

namespace kuv::testing {

class MainLoopTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        install_glib_posters();
    }
    // As CoreTest's, with the jobs posted before and by the disposal run.
    void TearDown() override {
        run_pending_jobs();
        dispose_owner(owner);
        run_pending_jobs();
        install_tree(nullptr);
    }

    // Effects, then the main-thread jobs they posted, until all is quiet.
    static void drain() { run_pending_jobs(); }
};

} // namespace kuv::testing
