/*
 * Describes the settings group and registers it at static initialization. build_group combines two
 * fixed sections, about and support, with corvane_sections, which is handed over as a function
 * because its rows depend on the feed and the locale. The registered provider and corvane_group
 * both go through build_group.
 */
#include <kuv/piece-corvane/about_group.hpp>
#include <kuv/piece-corvane/module.hpp>

#include "lib/group_texts.hpp"

#include <kuv/spec/assets.hpp>


#include <span>

namespace kuv::corvane {
namespace {

using settings::SettingsGroup;
using settings::SettingsRow;
using settings::SettingsSection;

SettingsSection about_section() {
    return SettingsSection{}
        .header_text(corvane_text("about_header"))
        .row(SettingsRow::caption(corvane_text("about_mission")).id_text("corvane_mission"))
        .row(SettingsRow::caption(corvane_text("about_promise")).id_text("corvane_promise"))
        .row(SettingsRow::link(corvane_text("website"), organisation_site("/")).id_text("corvane_website"));
}

SettingsSection support_section() {
    return SettingsSection{}
        .header_text(corvane_text("support_header"))
        .footer_text(corvane_text("support_footer"))
        .row(SettingsRow::link(corvane_text("donate"), organisation_site("/donate/"))
                 .subtitle_text(corvane_text("donate_caption"))
                 .id_text("corvane_donate"));
}

SettingsGroup build_group() {
    SettingsGroup group("corvane", corvane_text("title"));
    // Listed as one entry that opens a page of its own.
    group.subpage = true;
    // Without the asset the image stays unset and the group still has its symbol.
    if (const auto mark = find_piece_asset(mark_asset)) group.image = mark->string();
    return std::move(group)
        .subtitle_text(corvane_text("subtitle"))
        .icon_of(Symbol::Star)
        .section(about_section())
        .section(support_section())
        .dynamic(corvane_sections);
}

// Must stay above the registrar: objects in one source file are initialized in order of
// definition, and the registrar is given a view of this one.
const settings::SettingsProvider provider{
    .id = "corvane",
    .enabled = corvane_available,
    .build = build_group,
    .on_install = corvane_prepare,
    .order = corvane_group_order,
};

// Its constructor does the registering, so nothing else here refers to it. The span points at the
// provider, which has static storage and lasts for the whole run.
const settings::Providers::Registrar registrar{"corvane", std::span(&provider, 1)};

}  // namespace

// There is no condition: the provider's enabled hook answers true each time.
bool corvane_available() { return true; }

// Builds a new group on each call, so a caller may change its copy.
SettingsGroup corvane_group() { return build_group(); }

const settings::SettingsProvider& corvane_provider() { return provider; }

}  // namespace kuv::corvane
