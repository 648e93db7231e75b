// How a List's source says what changed between two of its answers: a short
// list of range splices, so the List and the native list do work in
// proportion to the change instead of comparing every row. A host that
// derives its rows step by step knows these already; one that does not
// simply tells nothing, and the List compares the rows itself.
#pragma once

#include <cstddef>

namespace kuv {

// At `position`, counted after the splices before it, `removed` items go and
// then `added` items come, at [position, position + added). A moved item is
// a removal and an insertion.
struct RangeSplice {
    std::size_t position = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
    friend bool operator==(const RangeSplice&, const RangeSplice&) = default;
};

} // namespace kuv
