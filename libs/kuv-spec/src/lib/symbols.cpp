/*
 * Keeps each symbol's name and drawing in one table indexed by the symbol's code, and builds path
 * data and SVG documents from it. A code enters through symbol_from_code, which checks the range;
 * the other functions index the table directly. symbol_svg wraps what symbol_path_data returns,
 * and a symbol without a drawing gives nullopt from both. The table is constant, so the functions
 * share no changing state and need no order of calls.
 */
#include <kuv/spec/symbol.hpp>

#include <array>

namespace kuv {

namespace {

// One table row. The position of a row is its code, so moving or inserting a row without the same
// change in the enum gives symbols the wrong name and drawing.
struct SymbolEntry {
    std::string_view name;
    // Empty for the symbols without a drawing.
    std::string_view path;
    // Drawn after `path`: the zoom symbols share the magnifier and differ only here.
    std::string_view mark = {};
};

// Used by both "Open" and "Folder", so a change alters the two together.
constexpr std::string_view folder_drawing = "M3 5h7l2 2h9v12H3zM5 9v8h14V9z";
// A ring centered on (10, 10) with outer radius 7 and inner radius 5, plus a handle toward the
// lower right. The zoom marks must fit in the hole: the plus of "ZoomIn" spans 7 to 13 both ways.
constexpr std::string_view magnifier =
    "M10 3a7 7 0 0 1 5.6 11.2l5.1 5.1-1.4 1.4-5.1-5.1A7 7 0 1 1 10 3zm0 2a5 5 0 1 0 0 10 5 5 0 0 0 0-10z";

// Indexed by code.
constexpr std::array<SymbolEntry, symbol_count> symbols{{
    {"Add", "M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z"},
    {"Remove", "M5 11h14v2H5z"},
    {"Delete", "M9 3h6v2h4v2H5V5h4zM6 8h12l-1 13H7zM9 10v9h2v-9zm4 0v9h2v-9z"},
    {"Edit", "M4 17.3V20h2.7L17.6 9.1l-2.7-2.7zM19.6 7.1a1 1 0 0 0 0-1.4l-1.3-1.3a1 1 0 0 0-1.4 0L15.8 5.5l2.7 2.7z"},
    {"New", "M6 2h8l4 4v16H6zM11 10v3H8v2h3v3h2v-3h3v-2h-3v-3z"},
    {"Open", folder_drawing},
    {"Save", "M4 3h13l4 4v14H4zM7 5v5h9V5zm5 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6z"},
    {"Print", "M7 3h10v5H7zM3 9h18v8h-4v4H7v-4H3zm6 6v4h6v-4z"},
    {"Refresh", "M12 4a8 8 0 1 0 7.7 10h-2.1A6 6 0 1 1 12 6c1.7 0 3.1.7 4.2 1.8L13 11h7V4l-2.3 2.3A8 8 0 0 0 12 4z"},
    {"Search", magnifier},
    {"Share", "M12 2l5 5-1.4 1.4L13 5.8V15h-2V5.8L8.4 8.4 7 7zM4 11h4v2H6v7h12v-7h-2v-2h4v11H4z"},
    {"Settings",
     "M19.73 9.93L22.31 10 22.31 14 19.73 14.07 18.93 16 20.7 17.87 17.87 20.7 16 18.93 14.07 19.73 14 22.31 "
     "10 22.31 9.93 19.73 8 18.93 6.13 20.7 3.3 17.87 5.07 16 4.27 14.07 1.69 14 1.69 10 4.27 9.93 5.07 8 3.3 "
     "6.13 6.13 3.3 8 5.07 9.93 4.27 10 1.69 14 1.69 14.07 4.27 16 5.07 17.87 3.3 20.7 6.13 18.93 8z"
     "M12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z"},
    {"Info", "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1 5h2v2h-2zm0 4h2v6h-2z"},
    {"Star", "M12 2l2.94 6.26 6.56.78-4.84 4.6 1.24 6.86L12 17.27 6.1 20.5l1.24-6.86-4.84-4.6 6.56-.78z"},
    {"Bookmark", "M6 3h12v18l-6-4-6 4z"},
    {"Back", "M15.4 5.4L14 4l-8 8 8 8 1.4-1.4L8.8 12z"},
    {"Forward", "M8.6 5.4L10 4l8 8-8 8-1.4-1.4L15.2 12z"},
    {"Up", "M5.4 15.4L4 14l8-8 8 8-1.4 1.4L12 8.8z"},
    {"Down", "M5.4 8.6L4 10l8 8 8-8-1.4-1.4L12 15.2z"},
    {"Home", "M12 3l9 8h-3v9h-5v-6h-2v6H6v-9H3z"},
    {"Sidebar", "M3 4h18v16H3zM5 6v12h4V6zm6 0v12h8V6z"},
    {"Filter", "M3 4h18l-7 8v7l-4 2v-9z"},
    {"Sort", "M3 6h18v2H3zm0 5h12v2H3zm0 5h6v2H3z"},
    {"More", "M6 10a2 2 0 1 1 0 4 2 2 0 0 1 0-4zm6 0a2 2 0 1 1 0 4 2 2 0 0 1 0-4zm6 0a2 2 0 1 1 0 4 2 2 0 0 1 0-4z"},
    {"Play", "M8 5l11 7-11 7z"},
    {"Pause", "M7 5h3v14H7zm7 0h3v14h-3z"},
    {"Stop", "M6 6h12v12H6z"},
    {"Camera", "M9 4h6l2 3h4v13H3V7h4zm3 5a4 4 0 1 0 0 8 4 4 0 0 0 0-8z"},
    {"Code", "M8.6 16.6L4 12l4.6-4.6L10 8.8 6.8 12l3.2 3.2zm6.8 0L20 12l-4.6-4.6L14 8.8l3.2 3.2-3.2 3.2z"},
    {"Light",
     "M12 7a5 5 0 1 1 0 10 5 5 0 0 1 0-10zM11 1h2v3h-2zm0 19h2v3h-2zM1 11h3v2H1zm19 0h3v2h-3z"
     "M4.22 5.64l1.42-1.42 2.12 2.12-1.42 1.42zm15.56 0l-1.42-1.42-2.12 2.12 1.42 1.42z"
     "M4.22 18.36l1.42 1.42 2.12-2.12-1.42-1.42zm15.56 0l-1.42 1.42-2.12-2.12 1.42-1.42z"},
    {"Dark", "M12 3a9 9 0 1 0 9 9 7 7 0 0 1-9-9z"},
    {"Auto", "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm0 2v16a8 8 0 0 0 0-16z"},
    {"ZoomIn", magnifier, "M9 7h2v2h2v2h-2v2H9v-2H7V9h2z"},
    {"ZoomOut", magnifier, "M7 9h6v2H7z"},
    {"ZoomReset", magnifier, "M10 8a2 2 0 1 1 0 4 2 2 0 0 1 0-4z"},
    {"Undo", "M9 5v4h6a6 6 0 0 1 0 12h-3v-2h3a4 4 0 0 0 0-8H9v4l-6-5z"},
    {"Redo", "M15 5v4H9a6 6 0 0 0 0 12h3v-2H9a4 4 0 0 1 0-8h6v4l6-5z"},
    {"Copy", "M4 2h11v2H6v11H4zM8 6h12v16H8zm2 2v12h8V8z"},
    {"Cut",
     "M17.29 3.29L18.71 4.71 13.41 10 15.71 12.29 14.29 13.71 12 11.41 9.71 13.71 8.29 12.29 10.59 10 5.29 4.71 "
     "6.71 3.29 12 8.59z"
     "M6.5 14.5a3 3 0 1 0 0 6 3 3 0 0 0 0-6zm0 1.5a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3z"
     "M17.5 14.5a3 3 0 1 0 0 6 3 3 0 0 0 0-6zm0 1.5a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3z"},
    {"Paste", "M8 2h8v2h3v18H5V4h3zM7 6v14h10V6h-1v2H8V6z"},
    {"Mail", "M2 5h20v14H2zm2 2.4V17h16V7.4l-8 5.3zM5.6 7L12 11.2 18.4 7z"},
    {"Folder", folder_drawing},
    {"Document", "M6 2h8l6 6v14H6zm2 2v16h10V9h-5V4zM10 12h6v1.5h-6zm0 3.5h6V17h-6z"},
    {"Check", "M9 16.2L4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z"},
    {"Close", "M6.4 5L5 6.4 10.6 12 5 17.6 6.4 19l5.6-5.6 5.6 5.6 1.4-1.4-5.6-5.6L19 6.4 17.6 5 12 10.6z"},
    {"Warning", "M12 2L1 21h22zm-1 7h2v6h-2zm0 8h2v2h-2z"},
    {"Rectangle", "M3 5h18v14H3zm2 2v10h14V7z"},
    {"Oval", "M12 5a9 7 0 1 0 0 14 9 7 0 0 0 0-14zm0 2a7 5 0 1 0 0 10 7 5 0 0 0 0-10z"},
    {"Circle", "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zm0 2a7 7 0 1 0 0 14 7 7 0 0 0 0-14z"},
    {"CircleFilled", "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18z"},
    {"Line", "M4.4 18.2L18.2 4.4l1.4 1.4L5.8 19.6z"},
    {"Group", "M2 2h6v2H4v4H2zm14 0h6v6h-2V4h-4zM2 16h2v4h4v2H2zm18 0h2v6h-6v-2h4zM6 6h5v5H6zm7 7h5v5h-5z"},
    {"Ungroup", "M3 3h8v8H3zm2 2v4h4V5zM13 13h8v8h-8zm2 2v4h4v-4z"},
    {"Text", ""},
    {"Location", "M12 2a7 7 0 0 1 7 7c0 5-7 13-7 13S5 14 5 9a7 7 0 0 1 7-7zm0 4.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5z"},
    {"Tabs", ""},
    {"Book", ""},
    {"History", ""},
}};

// No range check: the symbol must be below symbol_count. The reference is to static data and stays
// valid for the whole run.
const SymbolEntry& entry(Symbol symbol) { return symbols[static_cast<std::size_t>(symbol)]; }

} // namespace

std::optional<Symbol> symbol_from_code(std::uint8_t code) {
    // The last valid code is symbol_count - 1.
    if (code >= symbol_count) return std::nullopt;
    return static_cast<Symbol>(code);
}

// symbol_svg_file builds a file name from this, so a name must not contain a slash.
std::string_view symbol_name(Symbol symbol) { return entry(symbol).name; }

std::optional<std::string> symbol_path_data(Symbol symbol) {
    const auto& drawing = entry(symbol);
    // "Text" and "Tabs" are such entries; callers must be ready for a symbol that has a name but
    // no path.
    if (drawing.path.empty()) return std::nullopt;
    // No separator is needed: a mark opens with an absolute "M", so it starts its own subpath
    // wherever the drawing ended.
    return std::string(drawing.path) + std::string(drawing.mark);
}

// symbol_svg_file hashes this text into the file name, so a change to a drawing or to the wrapper
// leads to a new file rather than reuse of an old one.
std::optional<std::string> symbol_svg(Symbol symbol) {
    auto path = symbol_path_data(symbol);
    if (!path) return std::nullopt;
    // The even-odd rule makes inner outlines into holes. In "ZoomIn" the ring lies inside one
    // outline and is filled, the hole inside two and is empty, and the plus inside three and is
    // filled again. The view box matches the 24 by 24 grid the paths are drawn on.
    std::string document = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d=")";
    // Inserted without escaping, which works because path data holds only letters, digits, spaces
    // and number signs. A quote in the table would end the attribute early.
    document += *path;
    document += R"("/></svg>)";
    return document;
}

} // namespace kuv
