// Entry of the planner's test build: the planner with its conformance tests
// linked in, rooted in the test host, which shows a test's page in place of
// the workspace while a run shows that test.
#include <kuv/pieces/test_host.hpp>
#include <kuv/startup/startup.hpp>
#include <ostrel/app.hpp>
#include <ostrel/settings.hpp>
#include <ostrel/views/workspace.hpp>

#include <csignal>

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    kuv::AppConfig config = ostrel::app_config();
    config.root_view = [] {
        ostrel::install_settings();
        return kuv::test_host(ostrel::root_view);
    };
    kuv::startup::launch(std::move(config));
    return 0;
}
