// Entry of the Ostrel planner: the framework starts it from its
// configuration and returns when the application has quit.
#include <kuv/startup/startup.hpp>
#include <ostrel/app.hpp>

#include <csignal>

int main() {
    // Sockets to the bus, servers and the automation driver report a closed peer as an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    kuv::startup::launch(ostrel::app_config());
    return 0;
}
