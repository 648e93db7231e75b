// The application's About record and what is made of it: the version line,
// the About page, and the About surface opened by the About command (the
// toolkit's own dialog where one is linked in, otherwise a window showing
// the About page).
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/base/link_table.hpp>
#include <kuv/pieces/text.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv::settings {

struct SettingsRegistry;

struct AboutLink {
    Text label;
    std::string url;
};

struct AboutInfo {
    std::vector<AboutLink> links;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> privacy;  // the privacy policy's address
    std::optional<Text> name;            // the application's name where none is set
    std::optional<Text> tagline;
    std::optional<Text> copyright;
    std::optional<std::string> icon;
    std::optional<Text> acknowledgements;
    std::optional<Text> licenses;
    // The application's own About page; with one, the About surface is the
    // About window even where a native dialog exists.
    std::shared_ptr<const std::function<std::optional<AnyPieceBox>()>> page;

    // The record of an application build: its version and build number.
    static AboutInfo of_build(std::string version, std::string build);

    AboutInfo link(Text label, std::string url) &&;
};

// The name shown where one is needed: the record's, else the name the
// application runs under.
Text shown_name(const AboutInfo& about);
std::string about_name(const AboutInfo& about);
// "Version 1.0.2 (63)": the record's version, else the application's; none
// without either.
std::optional<std::string> version_line(const AboutInfo& about);
// The version as the native dialog shows it, "1.0.2 (63)".
std::optional<std::string> version_with_build(const AboutInfo& about);

// Empty without an About record; the application's own page when it makes one.
AnyPieceBox about_page(const std::shared_ptr<SettingsRegistry>& registry);

// A toolkit's own About dialog, linked in with its renderer:
//   const kuv::settings::AboutDialogs::Registrar registrar{"gtk", std::span(&dialog, 1)};
struct AboutDialog {
    void (*present)(const SettingsRegistry& registry) = nullptr;
};
using AboutDialogs = LinkTable<AboutDialog>;

// Registers what the About command opens; nothing without an About record.
void register_about_surface(const std::shared_ptr<SettingsRegistry>& registry);

} // namespace kuv::settings
