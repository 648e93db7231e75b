// A read-only XML tree from libxml2 with namespaces, built under limits: no
// network access, no entity expansion, document type declarations refused,
// a cap on the nodes created and on element nesting. Each element keeps the
// byte range of its source text.
//
// The tree is built by SAX hooks, so the limits are checked as each node is
// made and a hostile body never builds a large or deep tree; libxml2's own
// depth limit (256) is never reached under them. A property's exact source text
// comes from the byte offsets of its start and end tags as the parser reports
// them.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace kuv::webdav::detail {

enum class XmlReadError { Malformed, Limit };

struct SourceRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

class XmlTree final {
public:
    xmlNodePtr root() const { return xmlDocGetRootElement(m_document.get()); }
    // The element's source text, from "<" to the end of its end tag.
    std::string_view source(xmlNodePtr element) const;

private:
    friend std::expected<XmlTree, XmlReadError> read_xml(std::string_view, std::uint32_t, std::uint64_t);

    struct DocumentFree {
        void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
    };
    std::string_view m_text;
    std::unique_ptr<xmlDoc, DocumentFree> m_document;
    std::unordered_map<xmlNodePtr, SourceRange> m_ranges;
};

// `text` must outlive the tree. `max_nodes` counts the document node too;
// `max_element_depth` bounds element nesting (the root element is 1).
std::expected<XmlTree, XmlReadError> read_xml(std::string_view text, std::uint32_t max_nodes,
                                              std::uint64_t max_element_depth);

}  // namespace kuv::webdav::detail
