#include "multistatus/xml_reader.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <limits>
#include <mutex>

namespace kuv::webdav::detail {
namespace {

// State shared with the SAX hooks through the parser context. The hooks run
// inside libxml2's C frames and never throw: on a broken rule they stop the
// parser and leave a flag.
struct ReadState {
    std::string_view text;
    std::uint32_t max_nodes = 0;
    std::uint64_t max_element_depth = 0;
    std::uint64_t nodes = 1;  // the document node
    bool refused = false;
    bool limit = false;
    bool out_of_memory = false;
    std::unordered_map<xmlNodePtr, SourceRange>* ranges = nullptr;
};

ReadState& state_of(void* context) {
    return *static_cast<ReadState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// The text is read as UTF-8, which libxml2 passes through unchanged, so the
// position in what it decoded is the position in the text. (xmlByteConsumed
// would encode the unread rest again on every call: quadratic in the body.)
std::size_t offset_of(xmlParserCtxtPtr context) {
    const auto* input = context->input;
    if (input == nullptr || input->base == nullptr || input->cur < input->base) return 0;
    return static_cast<std::size_t>(input->consumed) + static_cast<std::size_t>(input->cur - input->base);
}

// Counts one new node; stops the parser once the limit is passed.
bool admit_node(void* context) {
    auto& state = state_of(context);
    if (++state.nodes > state.max_nodes) {
        state.limit = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return false;
    }
    return true;
}

void refuse_doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    state_of(context).refused = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void start_element(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                   int namespace_count, const xmlChar** namespaces, int attribute_count, int defaulted,
                   const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto& state = state_of(context);
    if (static_cast<std::uint64_t>(parser->nodeNr) + 1 > state.max_element_depth) {
        state.limit = true;
        xmlStopParser(parser);
        return;
    }
    if (!admit_node(context)) return;
    xmlSAX2StartElementNs(context, local, prefix, uri, namespace_count, namespaces, attribute_count, defaulted,
                          attributes);
    if (parser->node == nullptr) return;
    // The start tag ends at the current position; "<" cannot occur inside it,
    // so the nearest "<" before it opens the tag.
    auto position = std::min(offset_of(parser), state.text.size());
    auto open = state.text.rfind('<', position == 0 ? 0 : position - 1);
    try {
        (*state.ranges)[parser->node] = SourceRange{open == std::string_view::npos ? 0 : open, position};
    } catch (...) {
        state.out_of_memory = true;
        xmlStopParser(parser);
    }
}

void end_element(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto& state = state_of(context);
    if (parser->node != nullptr) {
        if (auto found = state.ranges->find(parser->node); found != state.ranges->end())
            found->second.end = std::min(offset_of(parser), state.text.size());
    }
    xmlSAX2EndElementNs(context, local, prefix, uri);
}

void characters(void* context, const xmlChar* text, int length) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // libxml2 appends to a text node that is already the last child.
    bool merges = parser->node != nullptr && parser->node->last != nullptr &&
                  parser->node->last->type == XML_TEXT_NODE && parser->node->last->name == xmlStringText;
    if (!merges && !admit_node(context)) return;
    xmlSAX2Characters(context, text, length);
}

void comment(void* context, const xmlChar* text) {
    if (admit_node(context)) xmlSAX2Comment(context, text);
}

void processing_instruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (admit_node(context)) xmlSAX2ProcessingInstruction(context, target, data);
}

void install_hooks(xmlSAXHandler& sax) {
    sax.internalSubset = refuse_doctype;
    sax.externalSubset = refuse_doctype;
    sax.startElementNs = start_element;
    sax.endElementNs = end_element;
    sax.characters = characters;
    sax.ignorableWhitespace = characters;
    sax.cdataBlock = characters;
    sax.comment = comment;
    sax.processingInstruction = processing_instruction;
}

struct ContextFree {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

}  // namespace

std::string_view XmlTree::source(xmlNodePtr element) const {
    auto found = m_ranges.find(element);
    if (found == m_ranges.end() || found->second.end < found->second.begin) return {};
    return m_text.substr(found->second.begin, found->second.end - found->second.begin);
}

std::expected<XmlTree, XmlReadError> read_xml(std::string_view text, std::uint32_t max_nodes,
                                              std::uint64_t max_element_depth) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::unexpected(XmlReadError::Limit);

    XmlTree tree;
    tree.m_text = text;
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context) throw std::bad_alloc();
    install_hooks(*context->sax);
    ReadState state{.text = text, .max_nodes = max_nodes, .max_element_depth = max_element_depth,
                    .ranges = &tree.m_ranges};
    context->_private = &state;
    // No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading, no network;
    // CDATA sections arrive as text like any other character data.
    constexpr int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr document =
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
    tree.m_document.reset(document);
    if (state.out_of_memory) throw std::bad_alloc();
    if (state.limit) return std::unexpected(XmlReadError::Limit);
    if (state.refused || document == nullptr || !context->wellFormed || !context->nsWellFormed)
        return std::unexpected(XmlReadError::Malformed);
    return tree;
}

}  // namespace kuv::webdav::detail
