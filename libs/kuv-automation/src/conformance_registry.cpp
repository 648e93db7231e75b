/*
 * Collects tests in one shared list as their registration objects are constructed, and builds
 * records from it sorted by display name. The duplicate check uses the same naming function as the
 * records, so it finds names that clash only once shortened. The other functions serve a single
 * test: they send status to a sink, look for an unsupported requirement, run the after hook and
 * turn an exception into text.
 */
#include <kuv/automation/conformance.hpp>
#include <kuv/base/utf8.hpp>

#include <algorithm>
#include <set>

namespace kuv {

namespace {

std::vector<ConformanceTest>& table() {
    // Created on the first call, so registrations made during static initialization can use it
    // whatever order the source files start in.
    static std::vector<ConformanceTest> entries;
    return entries;
}

// Already complete.
class Completed final : public Future {
public:
    Poll poll(Context&) override { return Poll::Ready; }
};

} // namespace

ConformanceRegistration::ConformanceRegistration(ConformanceTest test) { table().push_back(test); }

namespace conformance {

std::string display_name(std::string_view name) {
    // Keeps what follows the last "::", so "app::pages::sidebar_keeps_order_" ends up as
    // "sidebar-keeps-order-".
    if (const auto cut = name.rfind("::"); cut != std::string_view::npos) name.remove_prefix(cut + 2);
    std::string display(utf8::trim(name));
    std::ranges::replace(display, '_', '-');
    return display;
}

TestRecord test_entry(const ConformanceTest& entry) {
    TestRecord record;
    entry.build(record);
    // Set after build, so a display name written by build is replaced.
    record.display_name = display_name(entry.name);
    return record;
}

std::vector<TestRecord> tests_of(const std::vector<ConformanceTest>& entries) {
    std::vector<TestRecord> records;
    records.reserve(entries.size());
    for (const ConformanceTest& entry : entries) records.push_back(test_entry(entry));
    // Stable, so records with equal names keep their order of registration.
    std::ranges::stable_sort(records, {}, &TestRecord::display_name);
    return records;
}

std::vector<TestRecord> tests() { return tests_of(table()); }

std::optional<std::string> test_index_of(const std::vector<ConformanceTest>& entries) {
    std::set<std::string> names;
    for (const ConformanceTest& entry : entries) {
        std::string name = display_name(entry.name);
        if (names.contains(name))
            return "duplicate conformance test name " + name + "; rename one before running";
        names.insert(std::move(name));
    }
    return std::nullopt;
}

std::optional<std::string> test_index() { return test_index_of(table()); }

std::unique_ptr<Future> report(StatusSink& sink, std::string text) { return sink(12, std::move(text)); }

std::unique_ptr<Future> report_bare(StatusSink& sink) { return sink(10, std::nullopt); }

std::optional<std::string> unsupported_requirement(const TestRecord& record) {
    // The first unsupported requirement decides; partial support does not count as unsupported.
    for (const TestRequirement& requirement : record.requirements)
        if (requirement.check() == SupportLevel::Unsupported) return requirement.name;
    return std::nullopt;
}

std::unique_ptr<Future> run_after_hook(const TestRecord& record, StatusSink& sink) {
    // Gives a finished future rather than null, so the caller can poll the result either way.
    if (!record.after_hook) return std::make_unique<Completed>();
    return (*record.after_hook)(sink);
}

} // namespace conformance

std::string panic_message(std::exception_ptr failure) {
    try {
        // Rethrown because the type behind an exception_ptr can only be told by catching it; the
        // pointer must not be null.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const char* text) {
        return text;
    } catch (const std::string& text) {
        return text;
    } catch (...) {
        return "a panic with no message";
    }
}

} // namespace kuv
