/*
 * Puts sync problems into words: sync_problem_key resolves its message to a plain string at once,
 * while server_problem_text returns unresolved text with reason and server as arguments.
 */
#include <ostrel/sync/sync_texts.hpp>

namespace ostrel {

std::string sync_problem_key(kuv::sync::SyncProblem problem) {
    return kuv::localization::LocalizedText(std::string(kuv::sync::sync_problem_message_key(problem))).resolve();
}

kuv::localization::LocalizedText server_problem_text(std::string problem_text, std::string server_url) {
    return kuv::localization::LocalizedText("server_problem")
        .arg("reason", std::move(problem_text))
        .arg("server", std::move(server_url));
}

} // namespace ostrel
