// Tables filled at link time: each library that contributes records defines
// one registrar object at namespace scope, and the table is read on first
// use. Nothing refers to a registrar, so a static library holding only
// registrars must be linked whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,...>) or the
// linker drops it.
//
//   const kuv::LinkTable<ElementDeclaration>::Registrar registrar{"ostrel", declarations};
#pragma once

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace kuv {

template <class Record>
class LinkTable final {
public:
    struct Contribution {
        std::string_view component;
        std::span<const Record> records;
    };

    class Registrar final {
    public:
        Registrar(std::string_view component, std::span<const Record> records) {
            contributions_mutable().push_back({component, records});
        }
    };

    // Ordered by component name, so the order does not depend on the order
    // in which static initialisers ran.
    static std::vector<Contribution> contributions() {
        auto ordered = contributions_mutable();
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.component < b.component; });
        return ordered;
    }

private:
    static std::vector<Contribution>& contributions_mutable() {
        static std::vector<Contribution> table;
        return table;
    }
};

} // namespace kuv
