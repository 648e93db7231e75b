// The built-in symbol set "kuv-symbols": 58 symbols named by a one-byte code,
// most with an SVG drawing on a 24 by 24 grid filled with the even-odd rule.
// Renderers show a symbol from its document in memory (`symbol_svg`) or from
// a file (`symbol_svg_file`), and build symbolic icon names from its name.
//
//   if (auto svg = kuv::symbol_svg(kuv::Symbol::Add)) render(*svg);
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

enum class Symbol : std::uint8_t {
    Add, Remove, Delete, Edit, New, Open, Save, Print, Refresh, Search,
    Share, Settings, Info, Star, Bookmark, Back, Forward, Up, Down, Home,
    Sidebar, Filter, Sort, More, Play, Pause, Stop, Camera, Code, Light,
    Dark, Auto, ZoomIn, ZoomOut, ZoomReset, Undo, Redo, Copy, Cut, Paste,
    Mail, Folder, Document, Check, Close, Warning, Rectangle, Oval, Circle, CircleFilled,
    Line, Group, Ungroup, Text, Location, Tabs, Book, History,
};

inline constexpr std::size_t symbol_count = 58;

// The symbol of a code, or none for codes 58 and above.
std::optional<Symbol> symbol_from_code(std::uint8_t code);

// The symbol's text form, "ZoomIn" for `Symbol::ZoomIn`.
std::string_view symbol_name(Symbol symbol);

// The path data of the drawing, or none for the symbols without one
// (Text, Tabs, Book, History).
std::optional<std::string> symbol_path_data(Symbol symbol);

// The one-line SVG document: an svg root in the SVG namespace with the
// viewBox "0 0 24 24" around one even-odd path. None without a drawing.
std::optional<std::string> symbol_svg(Symbol symbol);

// The document as a file in a folder of the temporary directory that only
// this user can reach, written once and reused. The file name carries a hash
// of the document, so a changed drawing never meets a stale file. None
// without a drawing, or when the folder is not safely ours or the write fails.
std::optional<std::filesystem::path> symbol_svg_file(Symbol symbol);

} // namespace kuv
