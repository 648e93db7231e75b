// Entry of the Ostrel planner. The planner window is not built yet: the
// program starts the framework's logging, reports where it keeps its files
// and exits.
#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>

#include <csignal>

namespace {

std::string describe(const std::optional<std::filesystem::path>& dir) {
    return dir ? dir->string() : std::string("(none: set HOME or KUV_DATA_DIR)");
}

} // namespace

int main() {
    // Sockets to the bus, servers and the automation driver report a closed peer as an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    kuv::log::init_logger();
    kuv::log::info("ostrel", "Ostrel {} ({})", OSTREL_VERSION, kuv::app_id());
    kuv::log::info("ostrel", "data directory: {}", describe(kuv::data_dir()));
    kuv::log::info("ostrel", "configuration directory: {}", describe(kuv::config_dir()));
    kuv::log::info("ostrel", "the planner window is not available yet");
    return 0;
}
