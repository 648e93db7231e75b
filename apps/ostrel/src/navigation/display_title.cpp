#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destinations.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/localization/lookup.hpp>

namespace ostrel {

namespace {

std::string_view untitled_key(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::Task: return "untitled_task";
    case DocumentKind::Note: return "untitled_note";
    case DocumentKind::List: return "untitled_list";
    case DocumentKind::Group: return "untitled_group";
    case DocumentKind::Step: return "untitled_step";
    }
    return "untitled_task";
}

} // namespace

std::string display_title(const Document& document) {
    const std::string_view stored = title(document);
    // The trim only decides whether the title is blank; spaces around a real title are returned
    // with it.
    if (!kuv::utf8::trim(stored).empty()) return std::string(stored);
    return kuv::localization::localize(untitled_key(document.kind));
}

} // namespace ostrel
