// What the query compiler knows of the declared models: tables, key columns,
// full-text ("{table}_fts") and spatial ("{table}_geo") side tables, relation
// wiring, and whether the connection offers kuv_fold.
#pragma once

#include <kuv/persistence/model_registration.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv::persistence {

// One declaration serves both ends of the relation: wiring::Inverse needs only parent_key and
// child_foreign_key, while wiring::Forward needs child_key as well.
struct OneToManyDeclaration {
    std::string parent_model;
    std::string parent_field;
    std::string parent_key;
    std::string child_model;
    std::string child_key;
    std::string child_field;
    std::string child_foreign_key;
};

struct ManyToManyDeclaration {
    std::string junction_model;
    std::string near_model;
    std::string near_field;
    std::string near_key;
    std::string far_model;
    std::string far_key;
    std::string junction_near; // junction column to the near side
    std::string junction_far;  // junction column to the far side
    // Unlike near_field this may be absent, so a relation can be declared with a field on the near
    // model alone.
    std::optional<std::string> far_field;
};

struct ReferenceDeclaration {
    std::string model;
    std::string field;
    std::string foreign_key;
    std::string target_model;
    std::string target_column;
};

namespace wiring {
struct Forward {
    std::string child_key;
    std::string child_foreign_key;
    std::string parent_key;
    friend bool operator==(const Forward&, const Forward&) = default;
};
struct Inverse {
    std::string parent_key;
    std::string child_foreign_key;
    friend bool operator==(const Inverse&, const Inverse&) = default;
};
// "This" and "other" are relative to the model the relation is looked up from. Asked from the near
// model, this_column is the declaration's junction_near and other_column its junction_far; asked
// from the far model, the two swap.
struct Junction {
    std::string junction_model;
    std::string this_column;
    std::string other_column;
    std::string this_key;
    std::string other_key;
    friend bool operator==(const Junction&, const Junction&) = default;
};
struct Reference {
    std::string foreign_key;
    std::string target_column;
    // ReferenceDeclaration has no such member, so the target model's key must be supplied from
    // elsewhere when the wiring is built.
    std::string target_key;
    friend bool operator==(const Reference&, const Reference&) = default;
};
} // namespace wiring

using RelationWiring = std::variant<wiring::Forward, wiring::Inverse, wiring::Junction, wiring::Reference>;

struct FullTextTable {
    std::string table;      // qualified
    // Kept apart from `table` because SQLite reads a dotted name to the left of MATCH as
    // table.column, so the qualified form cannot stand there.
    std::string match_name; // quoted, never qualified
    friend bool operator==(const FullTextTable&, const FullTextTable&) = default;
};

// The compiler reaches its catalog through this interface, by the reference in CompileContext, so
// the catalog must outlive the compilation. Lookups go by model name. The optional results can say
// that there is no answer; table_name and full_text_key return a plain string and cannot.
class ModelCatalog {
public:
    virtual ~ModelCatalog() = default;
    [[nodiscard]] virtual std::optional<RelationWiring> relation(std::string_view model, std::string_view field) const = 0;
    [[nodiscard]] virtual std::optional<std::string> key_column(std::string_view model) const = 0;
    [[nodiscard]] virtual std::string table_name(std::string_view model) const = 0;
    [[nodiscard]] virtual std::optional<FullTextTable> full_text(std::string_view model) const = 0;
    [[nodiscard]] virtual std::string full_text_key(std::string_view model) const = 0;
    // The column pair is part of the lookup because a WithinBox test names its own two columns,
    // while a ModelTable holds at most one spatial declaration.
    [[nodiscard]] virtual std::optional<std::string>
    spatial_table(std::string_view model, std::string_view latitude, std::string_view longitude) const = 0;
    // Case-folded tests depend on this; QueryError::Kind::FoldUnavailable is the error for a
    // connection without the function.
    [[nodiscard]] virtual bool fold_available() const = 0;
};

// Owns copies of its names, so an entry holds no pointer into the registration's strings.
struct ModelTable {
    std::string name;
    std::string table; // qualified
    std::string key_column;
    std::optional<FullTextTable> full_text;
    std::optional<SpatialDeclaration> spatial;
    std::string spatial_table; // qualified; meaningful with `spatial`
    std::string full_text_key;

    static ModelTable from(const ModelRegistration& registration);
};

struct RelationDeclarations {
    std::vector<OneToManyDeclaration> one_to_many;
    std::vector<ManyToManyDeclaration> many_to_many;
    std::vector<ReferenceDeclaration> references;
};

// The catalog the container builds from its registrations.
class CatalogValue final : public ModelCatalog {
public:
    CatalogValue(std::vector<ModelTable> tables, RelationDeclarations relations, bool fold_available)
        : m_tables(std::move(tables)), m_relations(std::move(relations)), m_fold_available(fold_available) {}

    [[nodiscard]] std::optional<RelationWiring> relation(std::string_view model, std::string_view field) const override;
    [[nodiscard]] std::optional<std::string> key_column(std::string_view model) const override;
    [[nodiscard]] std::string table_name(std::string_view model) const override;
    [[nodiscard]] std::optional<FullTextTable> full_text(std::string_view model) const override;
    [[nodiscard]] std::string full_text_key(std::string_view model) const override;
    [[nodiscard]] std::optional<std::string>
    spatial_table(std::string_view model, std::string_view latitude, std::string_view longitude) const override;
    [[nodiscard]] bool fold_available() const override { return m_fold_available; }

private:
    // Points into m_tables, so the result is valid only while this catalog lives. No member
    // function changes the vector after construction.
    [[nodiscard]] const ModelTable* find(std::string_view model) const;

    std::vector<ModelTable> m_tables;
    RelationDeclarations m_relations;
    // Fixed at construction: if the connection's functions change later, a new catalog is needed.
    bool m_fold_available;
};

} // namespace kuv::persistence
