// A request for a localised text: a message id, its named arguments and, for
// a piece package's text, the package's catalog. Code that shows a text keeps
// the request and resolves it when the text is needed; resolving inside an
// effect subscribes the effect to the locale and to argument signals, so the
// text follows a change of language.
//
//   auto title = kuv::localization::LocalizedText("due_on").arg("date", due_text);
//   kuv::create_effect([=] { set_title(title.resolve()); });
#pragma once

#include <kuv/localization/catalog.hpp>
#include <kuv/localization/lookup.hpp>

#include <concepts>
#include <string>
#include <vector>

namespace kuv::localization {

class LocalizedText final {
public:
    // Touches no localisation state.
    explicit LocalizedText(std::string id) : m_id(std::move(id)) {}

    // Registers the catalog first, so "name::key" ids resolve from then on.
    static LocalizedText in_catalog(const PieceCatalog& catalog, std::string key);

    // Appends an argument; a name given twice resolves to the later value.
    [[nodiscard]] LocalizedText arg(std::string name, MessageArg::Value value) &&;
    // Counts and other integers are numbers to Fluent.
    template <std::integral Integer>
    [[nodiscard]] LocalizedText arg(std::string name, Integer value) && {
        return std::move(*this).arg(std::move(name), MessageArg::Value(static_cast<double>(value)));
    }

    // The text in the active locale; never fails (a missing message shows as
    // its marker).
    [[nodiscard]] std::string resolve() const;

    [[nodiscard]] const std::string& id() const { return m_id; }
    [[nodiscard]] const std::vector<MessageArg>& args() const { return m_args; }
    [[nodiscard]] const PieceCatalog* catalog() const { return m_catalog; }

private:
    std::string m_id;
    std::vector<MessageArg> m_args;
    const PieceCatalog* m_catalog = nullptr;
};

} // namespace kuv::localization
