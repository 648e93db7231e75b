/*
 * Checks the multipart encoder by reading its stream to the end and comparing the exact bytes, and
 * the announced length with them. Inputs that can't be opened or would break a part's header must
 * give an error instead of a stream.
 */
#include "client/multipart_stream.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace kuv::http;

// Reads until a count of 0, which marks the end of the stream.
std::string read_all(ByteSource& reader) {
    std::string text;
    std::uint8_t buffer[7];  // small, so reads cross piece borders
    while (const std::size_t count = reader.read(buffer)) text.append(buffer, buffer + count);
    return text;
}

body::FormPart part(std::string name, std::variant<Bytes, std::filesystem::path> content,
                    std::optional<std::string> filename = std::nullopt,
                    std::optional<std::string> content_type = std::nullopt) {
    // Content comes first in the aggregate, while the helper takes the name first; the moves must
    // follow the aggregate's order.
    return {std::move(content), std::move(name), std::move(filename), std::move(content_type)};
}

TEST(Multipart, EncodesPartsWithTheirLengthKnownInAdvance) {
    kuv::testing::TempDir dir;
    const auto file = dir.path() / "notes.txt";
    std::ofstream(file) << "file body";
    const body::Multipart body{
        {part("title", Bytes{'h', 'i'}), part("upload", file, "no\"tes.txt", "text/plain")}, "XyZ"};
    auto stream = open_multipart(body);
    ASSERT_TRUE(stream.has_value());
    const std::string text = read_all(*stream->reader);
    EXPECT_EQ(text,
              "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nhi\r\n"
              "--XyZ\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"no\\\"tes.txt\"\r\n"
              "Content-Type: text/plain\r\n\r\nfile body\r\n"
              "--XyZ--\r\n");
    // The length is announced before reading, so a miscount in a delimiter or header shows here
    // even if the text is right.
    EXPECT_EQ(stream->length, text.size());
}

TEST(Multipart, EmptyBodyIsTheFinalDelimiterAlone) {
    auto stream = open_multipart({{}, "b"});
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(read_all(*stream->reader), "--b--\r\n");
    // Two dashes, the one-letter boundary, two dashes and CRLF: 2 + 1 + 2 + 2 = 7.
    EXPECT_EQ(stream->length, 7u);
}

TEST(Multipart, EscapesBackslashesAndQuotes) {
    EXPECT_EQ(escape_form_value("a\"b"), "a\\\"b");
    EXPECT_EQ(escape_form_value("a\\b"), "a\\\\b");
    // Both characters are escaped once each, so two become four.
    EXPECT_EQ(escape_form_value("\\\""), "\\\\\\\"");
}

TEST(Multipart, RefusesMissingFilesAndLineBreaksInThePartHeader) {
    kuv::testing::TempDir dir;
    const auto missing = open_multipart({{part("f", dir.path() / "absent")}, "b"});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), Error(error::Io{"No such file or directory"}));

    // The explicit size keeps the NUL; built from the literal alone, the string would end after
    // the a.
    const std::string nul("a\0b", 3);
    // The breaks sit in the name, the file name and the content type in turn, since each of them
    // is written into the part's header.
    for (const auto& bad : {part("x\r\nInjected: 1", Bytes{}), part("x", Bytes{}, "f\n"), part(nul, Bytes{}),
                            part("x", Bytes{}, std::nullopt, "text/plain\r\nX: 1")}) {
        SCOPED_TRACE(bad.name);
        const auto refused = open_multipart({{bad}, "b"});
        ASSERT_FALSE(refused.has_value());
        EXPECT_TRUE(refused.error().is<error::Io>());
    }
}

}  // namespace
