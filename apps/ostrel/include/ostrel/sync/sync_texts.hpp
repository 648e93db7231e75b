// The texts in which the sync tells the user how a sync or a connection went,
// from the application's catalog in the active locale.
//
//   auto line = server_problem_text(sync_problem_key(SyncProblem::Network), url).resolve();
//   // "https://dav.example.org/me/ — The server is unavailable. …"
#pragma once

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/sync/sync_problem.hpp>

#include <string>

namespace ostrel {

// The problem's message, resolved now.
std::string sync_problem_key(kuv::sync::SyncProblem problem);

// "server_problem" with "reason" the problem's text and "server" the URL:
// the URL, " — " and the text once resolved.
kuv::localization::LocalizedText server_problem_text(std::string problem_text, std::string server_url);

} // namespace ostrel
