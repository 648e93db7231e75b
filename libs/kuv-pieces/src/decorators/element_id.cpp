/*
 * Carries an element id until the piece's node exists, then sets it there; the id is moved out, so
 * one modifier object serves one apply.
 */
#include <kuv/pieces/modifiers.hpp>

#include <kuv/core/tree_ops.hpp>

namespace kuv {

namespace {

class ElementIdModifier final : public NodeModifier {
public:
    explicit ElementIdModifier(std::string element_id) : m_element_id(std::move(element_id)) {}
    void apply(NodeId node) && override { tree::set_element_id(node, std::move(m_element_id)); }

private:
    std::string m_element_id;
};

} // namespace

std::unique_ptr<NodeModifier> id(std::string element_id) {
    return std::make_unique<ElementIdModifier>(std::move(element_id));
}

} // namespace kuv
