/*
 * Writes replies as compact JSON by appending straight to a caller's string, with members in the
 * order the code asks for them. Response::to_line starts from an empty string, lets serialize
 * append one object and ends it with a newline. Nested values go into the same string, so each has
 * to be complete before the next key is written.
 */
#include <kuv/script-protocol/response.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace kuv::script {

namespace {

// Indexed by use_class cast to a number, so the order here must match that type's values; the
// lookup does not check its range.
constexpr std::array<std::string_view, 4> evidence_class_names{"interaction", "assertion", "observed", "negative"};

// Appends ,"key": (without the comma for the first member).
class MemberWriter {
public:
    // The opening brace is written here, but no destructor writes the closing one, so each user
    // must call close() itself.
    explicit MemberWriter(std::string& out) : m_out(out) { m_out.push_back('{'); }
    // The caller must append exactly one value to the returned string before asking for the next
    // key.
    std::string& key(std::string_view name) {
        if (!m_first) m_out.push_back(',');
        m_first = false;
        write_json_string(name, m_out);
        m_out.push_back(':');
        return m_out;
    }
    void flag(std::string_view name, bool value) { key(name) += value ? "true" : "false"; }
    void close() { m_out.push_back('}'); }

private:
    std::string& m_out;
    bool m_first = true;
};

} // namespace

void MemorySample::serialize(std::string& out) const {
    MemberWriter writer(out);
    writer.key("bytes") += bytes ? fmt::format("{}", *bytes) : std::string("null");
    write_json_string(metric, writer.key("metric"));
    writer.close();
}

Response Response::error(std::string text, bool retryable) {
    Response answer;
    answer.error_text = std::move(text);
    answer.retryable = retryable;
    return answer;
}

void Response::serialize(std::string& out) const {
    MemberWriter writer(out);
    if (!id_evidence.empty()) {
        std::string& list = writer.key("id_evidence");
        list.push_back('[');
        for (std::size_t i = 0; i < id_evidence.size(); ++i) {
            if (i > 0) list.push_back(',');
            // Has its own first-member flag, so commas inside the entry do not depend on those of
            // the outer object.
            MemberWriter entry(list);
            write_json_string(id_evidence[i].family, entry.key("family"));
            write_json_string(evidence_class_names[static_cast<std::size_t>(id_evidence[i].use_class)],
                              entry.key("class"));
            entry.close();
        }
        list.push_back(']');
    }
    writer.flag("ok", ok);
    if (error_text) write_json_string(*error_text, writer.key("error"));
    writer.flag("retryable", retryable);
    if (png_base64) write_json_string(*png_base64, writer.key("png_base64"));
    writer.flag("screenshot_unsupported", screenshot_unsupported);
    if (capture_revision) writer.key("capture_revision") += fmt::format("{}", *capture_revision);
    if (fast_animations) writer.flag("fast_animations", *fast_animations);
    if (data) write_json(*data, writer.key("data"));
    if (memory_sample) memory_sample->serialize(writer.key("memory_sample"));
    // Left out when false, unlike ok and retryable, which are written either way.
    if (main_thread_stalled) writer.flag("main_thread_stalled", true);
    writer.close();
}

std::string Response::to_line() const {
    std::string line;
    serialize(line);
    line.push_back('\n');
    return line;
}

} // namespace kuv::script
