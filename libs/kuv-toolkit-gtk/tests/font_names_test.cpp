/*
 * Checks how names are read from the bytes of a font, and how font files and the folder holding
 * them are found. The name tests build tiny fonts in memory: records become a name table, the
 * table is put in a file or collection, and the bytes go to `read_font_names`. One test compares
 * the result with fontconfig for an installed font. The folder tests lay out real entries in a
 * temporary folder and compare the paths returned. Environment values come in through a reader
 * function, so the process's own variables stay untouched.
 */
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/fonts.hpp>

#include <fontconfig/fontconfig.h>
// Needs the declarations of fontconfig.h first.
#include <fontconfig/fcfreetype.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Font files store numbers with the high byte first: 0x0409 becomes 04 09. Bits above the lowest
// sixteen are dropped.
void put16(Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}
// The high half goes first, so 0x00010000 is written as 00 01 00 00.
void put32(Bytes& out, std::size_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// The numbers stand in the order the table stores them, and the brace lists in the tests depend on
// that order. Platform 0 is Unicode, 1 Macintosh and 3 Windows; name 1 is the family, 6 the
// PostScript name and 16 the typographic family.
struct NameRecord {
    std::uint16_t platform, encoding, language, name_id;
    std::string text;  // ASCII; written as UTF-16BE except on the Macintosh platform
};

// `claimed_count` goes into the header alone. The layout follows the real number of records, so a
// false count spoils nothing else in the table.
Bytes name_table(const std::vector<NameRecord>& records, std::size_t claimed_count) {
    Bytes strings;
    Bytes table;
    put16(table, 0);
    put16(table, claimed_count);
    // Where the strings begin: after a header of 6 bytes and 12 bytes per record, so at 30 for two
    // records.
    put16(table, 6 + 12 * records.size());
    for (const auto& record : records) {
        Bytes encoded;
        for (const char c : record.text) {
            // A zero byte before an ASCII character makes it UTF-16BE, so "First" takes 10 bytes
            // here but would take 5 on the Macintosh platform.
            if (record.platform != 1) encoded.push_back(0);
            encoded.push_back(static_cast<std::uint8_t>(c));
        }
        put16(table, record.platform);
        put16(table, record.encoding);
        put16(table, record.language);
        put16(table, record.name_id);
        put16(table, encoded.size());
        // The offset is taken before the string is appended, so it marks the string's start. For
        // "First" and then "Second" the lengths are 10 and 12 and the offsets 0 and 10.
        put16(table, strings.size());
        strings.insert(strings.end(), encoded.begin(), encoded.end());
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

// A font file holding only a name table, optionally wrapped as a collection.
Bytes font_with_names(const std::vector<NameRecord>& records, bool collection = false,
                      std::optional<std::size_t> claimed_count = std::nullopt) {
    const Bytes table = name_table(records, claimed_count.value_or(records.size()));
    Bytes file;
    // The collection header takes 16 bytes: tag, version, font count and one offset, four bytes
    // each. That offset points to the font right behind it.
    const std::size_t directory = collection ? 16 : 0;
    if (collection) {
        file = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1};
        put32(file, directory);
    }
    put32(file, 0x00010000);
    put16(file, 1);
    put16(file, 16);
    put16(file, 0);
    put16(file, 0);
    file.insert(file.end(), {'n', 'a', 'm', 'e'});
    put32(file, 0);
    // Counted from the start of the whole file, even in a collection: 12 bytes of font header and
    // 16 of table entry give 28 for a plain font and 44 inside a collection.
    put32(file, directory + 12 + 16);
    put32(file, table.size());
    file.insert(file.end(), table.begin(), table.end());
    return file;
}

// Platform 3, encoding 1 and language 0x0409 mark a Windows Unicode name in US English.
constexpr NameRecord windows_us(std::uint16_t id, const char* text) { return {3, 1, 0x0409, id, text}; }

TEST(FontNames, TheBestNameOfEachKindWins) {
    struct Case {
        const char* name;
        std::vector<NameRecord> records;
        // Empty when no family can be read, even if a PostScript name is there, as in the last
        // case.
        std::optional<kuv::gtk::FontNames> expected;
    };
    // In the first case the US name comes last in the table, so it must win by rank and not by
    // place.
    const std::vector<Case> cases = {
        {"Windows US English beats other languages and Macintosh",
         {{1, 0, 0, 1, "Mac Family"}, {3, 1, 0x0407, 1, "German Family"}, windows_us(1, "US Family")},
         kuv::gtk::FontNames{"US Family", std::nullopt}},
        {"among equals the first wins", {{3, 1, 0x0407, 1, "First"}, {3, 1, 0x040C, 1, "Second"}},
         kuv::gtk::FontNames{"First", std::nullopt}},
        {"Macintosh alone", {{1, 0, 0, 1, "Mac Family"}}, kuv::gtk::FontNames{"Mac Family", std::nullopt}},
        {"Unicode platform", {{0, 3, 0, 1, "Unicode Family"}}, kuv::gtk::FontNames{"Unicode Family", std::nullopt}},
        {"typographic family first", {windows_us(1, "Family"), windows_us(16, "Typographic")},
         kuv::gtk::FontNames{"Typographic", std::nullopt}},
        {"PostScript name", {windows_us(1, "Family"), windows_us(6, "Family-Regular")},
         kuv::gtk::FontNames{"Family", "Family-Regular"}},
        {"trimmed", {windows_us(1, "  Spaced  ")}, kuv::gtk::FontNames{"Spaced", std::nullopt}},
        {"blank family is absent", {windows_us(1, "   ")}, std::nullopt},
        {"other Macintosh encodings skipped", {{1, 1, 0, 1, "Japanese"}}, std::nullopt},
        {"unknown platform skipped", {{2, 0, 0, 1, "ISO"}}, std::nullopt},
        {"no family at all", {windows_us(6, "OnlyPostScript")}, std::nullopt},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        EXPECT_EQ(kuv::gtk::read_font_names(font_with_names(test_case.records)), test_case.expected);
    }
}

TEST(FontNames, MalformedFilesGiveNoNames) {
    const auto valid = font_with_names({windows_us(1, "Family")});
    EXPECT_TRUE(kuv::gtk::read_font_names(valid));
    // Three bytes are too few even for the four of the version.
    EXPECT_FALSE(kuv::gtk::read_font_names(Bytes{0, 1, 0}));
    auto unknown_version = valid;
    unknown_version[0] = 'w';
    EXPECT_FALSE(kuv::gtk::read_font_names(unknown_version));
    // The count claims more records than the table holds, even though the first one is fine.
    EXPECT_FALSE(kuv::gtk::read_font_names(font_with_names({windows_us(1, "Family")}, false, 40)));
    // The file ends with the last letter of the family name, so each shorter length, from nothing
    // to one byte missing, cuts off something that is needed.
    for (std::size_t cut = 0; cut < valid.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(kuv::gtk::read_font_names(std::span(valid).first(cut)));
    }
    EXPECT_EQ(kuv::gtk::read_font_names(font_with_names({windows_us(1, "In Collection")}, true))->family,
              "In Collection");
}

// Held against fontconfig's own reading of an installed font.
TEST(FontNames, AgreesWithFontconfigOnAnInstalledFont) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream file(path, std::ios::binary);
    if (!file) GTEST_SKIP() << "no DejaVu Sans installed";
    const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    int count = 0;
    // Index 0 asks for the first face in the file. The caller owns the pattern, while the strings
    // read from it belong to the pattern, so it is destroyed after the last comparison.
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path), 0, nullptr, &count);
    ASSERT_NE(pattern, nullptr);
    FcChar8* family = nullptr;
    ASSERT_EQ(FcPatternGetString(pattern, FC_FAMILY, 0, &family), FcResultMatch);
    const auto names = kuv::gtk::read_font_names(bytes);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->family, reinterpret_cast<const char*>(family));
    FcChar8* postscript = nullptr;
    // A pattern may lack a PostScript name, in which case there is nothing to compare.
    if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &postscript) == FcResultMatch) {
        EXPECT_EQ(names->postscript_name, std::string(reinterpret_cast<const char*>(postscript)));
    }
    FcPatternDestroy(pattern);
}

// A single letter is no font, so the listing below can go only by name and kind of entry, not by
// content.
void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(FontFiles, OnlyFontFilesOfTheFolderItselfInByteOrder) {
    kuv::testing::TempDir folder;
    // Endings count in any mix of case, while `.woff` and `.txt` are left out.
    for (const char* name : {"B.TTF", "a.otf", "c.woff", "e.Ttc", "notes.txt"}) touch(folder.path() / name);
    std::filesystem::create_directory(folder.path() / "d.ttf");
    std::filesystem::create_symlink(folder.path() / "a.otf", folder.path() / "link.ttf");
    // The directory `d.ttf` is missing despite its ending, and the link to a file is kept under
    // its own name. "B.TTF" comes before "a.otf" because capitals have lower byte values.
    EXPECT_EQ(kuv::gtk::font_files(folder.path()),
              (std::vector<std::filesystem::path>{folder.path() / "B.TTF", folder.path() / "a.otf",
                                                  folder.path() / "e.Ttc", folder.path() / "link.ttf"}));
    EXPECT_TRUE(kuv::gtk::font_files(std::nullopt).empty());
    EXPECT_TRUE(kuv::gtk::font_files(folder.path() / "missing").empty());
}

TEST(FontFiles, TheVariableFolderElseAFolderBesideTheExecutable) {
    kuv::testing::TempDir base;
    const auto program = base.path() / "bin";
    std::filesystem::create_directories(program / "fonts");
    std::filesystem::create_directories(base.path() / "named");
    touch(base.path() / "file.ttf");
    // Answers for the one variable and reports others as unset. The value is captured by copy,
    // since the reader outlives this call.
    auto env = [](std::optional<std::string> root) -> kuv::env::Reader {
        return [root](const std::string& name) { return name == "KUV_FONT_ROOT" ? root : std::nullopt; };
    };
    EXPECT_EQ(kuv::gtk::font_root(env((base.path() / "named").string()), program), base.path() / "named");
    // A path that names a file, or nothing at all as in the next check, is passed over and the
    // folder beside the program is used.
    EXPECT_EQ(kuv::gtk::font_root(env((base.path() / "file.ttf").string()), program), program / "fonts");
    EXPECT_EQ(kuv::gtk::font_root(env((base.path() / "gone").string()), program), program / "fonts");
    std::filesystem::create_directories(base.path() / "Resources" / "fonts");
    // `bin/fonts` still exists, so this shows that the Resources folder goes before it. The result
    // keeps its `..` part, and paths compare piece by piece, so the expected one is spelled the
    // same way.
    EXPECT_EQ(kuv::gtk::font_root(env(std::nullopt), program), program / "../Resources/fonts");
    // `Resources/fonts` exists under the base, but the way to it through `nowhere/..` cannot be
    // followed because `nowhere` does not exist.
    EXPECT_FALSE(kuv::gtk::font_root(env(std::nullopt), base.path() / "nowhere"));
}

} // namespace
