// The report of a conformance run as the answer's data. Objects keep their
// members in key order, so each record reads in that order on the line.
#include <kuv/script/conformance.hpp>

#include <kuv/automation/capabilities.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv::script {
namespace {

std::string_view letter(SupportLevel level) {
    switch (level) {
    case SupportLevel::Native: return "N";
    case SupportLevel::Partial: return "E";
    case SupportLevel::Unsupported: return "-";
    }
    return "-";
}

template <class Record>
Json array_of(const std::vector<Record>& records) {
    Json array = Json::array();
    for (const Record& record : records) array.push_back(record.to_json());
    return array;
}

} // namespace

Json TestResult::to_json() const {
    Json object{{"kind", kind}, {"ms", ms}, {"name", name}, {"proves", proves}, {"shots", shots},
                {"verdict", verdict}};
    if (message) object["message"] = *message;
    if (reason) object["reason"] = *reason;
    if (!native_unread.empty()) object["native_unread"] = native_unread;
    return object;
}

Json TestShot::to_json() const { return Json{{"name", name}, {"png_base64", png_base64}, {"test", test}}; }

Json ConformanceReport::to_json() const {
    return Json{{"caps", caps}, {"shots", array_of(shots)}, {"tests", array_of(tests)}};
}

std::map<std::string, std::string> capability_letters() {
    std::map<std::string, std::string> letters;
    for (const Cap cap : all_caps()) letters.emplace(cap_name(cap), letter(tree::capability(cap)));
    return letters;
}

} // namespace kuv::script
