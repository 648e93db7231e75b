// Entry of the planner's test build: the planner with its conformance tests
// linked in, rooted in the test host, which shows a test's page in place of
// the workspace while a run shows that test.
#include <kuv/pieces/test_host.hpp>
#include <kuv/startup/startup.hpp>
#include <ostrel/app.hpp>

#include <csignal>

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    kuv::AppConfig config = ostrel::app_config();
    config.root_view = [planner = std::move(config.root_view)] { return kuv::test_host(planner); };
    kuv::startup::launch(std::move(config));
    return 0;
}
