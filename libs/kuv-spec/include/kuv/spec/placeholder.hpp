// The piece kinds that a renderer had to show as placeholders, because no
// built-in widget and no registered renderer draws them. Each kind is
// announced once per process by a warning; automation reads the record to
// check that a screen has none.
//
//   kuv::placeholder::report("kuv.chart", "gtk");
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuv::placeholder {

// Records the kind; the first report of a kind logs a warning (target
// "kuv_spec::placeholder") when warnings are enabled. Any thread.
void report(std::string_view kind, std::string_view toolkit);

// Every kind reported so far, in byte order.
std::vector<std::string> recorded_kinds();

} // namespace kuv::placeholder
