/*
 * Lower-cases UTF-8 text through ICU, with one case map per thread that is opened on first use and
 * closed when the thread ends.
 */
#include <kuv/persistence/fold.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/base/utf8_lossy.hpp>

#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

namespace kuv::persistence {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The root locale's mapping: no language-specific rules (no Turkish dotless i).
UCaseMap& root_case_map() {
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, CaseMapCloser> opened(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) throw Panic("kuv-persistence: cannot open the root case map");
        return opened;
    }();
    return *map;
}

} // namespace

std::string fold_case(std::string_view text) {
    // The sizes and the mapping below work on this copy, whose length can differ from that of the
    // input.
    const std::string valid = utf8::lossy(text);
    // Lower-casing can grow a text (İ becomes i and a combining dot).
    std::string out(valid.size() * 3 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(&root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                                                valid.data(), static_cast<int32_t>(valid.size()), &status);
    // ICU also reports a buffer that is too small as a failure, so a cut-off result is not
    // returned.
    if (U_FAILURE(status)) throw Panic("kuv-persistence: lower-casing failed");
    // Cuts the spare room: "AB" gets 2 * 3 + 4 = 10 bytes and ends as the 2 bytes of "ab".
    out.resize(static_cast<std::size_t>(length));
    return out;
}

} // namespace kuv::persistence
