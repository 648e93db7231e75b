#include <kuv/base/utf8_lossy.hpp>
#include <kuv/persistence/fold.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

TEST(FoldCase, FullLowerCaseMapping) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"ABC def", "abc def"},
        {"\xc3\x80" "B", "\xc3\xa0" "b"},                                     // ÀB
        {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x82"},             // ΣΑΣ: final sigma at the end only
        {"\xc4\xb0", "i\xcc\x87"},                                           // İ grows to i and a combining dot
        {"a\xff" "B", "a\xef\xbf\xbd" "b"},                                  // invalid byte repaired
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fold_case(c.in), c.out);
    }
}

TEST(LossyUtf8, ReplacesEachInvalidSequence) {
    EXPECT_EQ(utf8::lossy("ok \xc3\xa9"), "ok \xc3\xa9");
    EXPECT_EQ(utf8::lossy("\xe2\x82"), "\xef\xbf\xbd") << "a truncated sequence is one replacement";
    EXPECT_EQ(utf8::lossy("\x80\x80"), "\xef\xbf\xbd\xef\xbf\xbd");
}

} // namespace
} // namespace kuv::persistence
