/*
 * Checks what an image piece puts into its props at mount and what it sends afterwards as
 * `ImageUpdate`s. A computed source, symbol name or tint is evaluated for the props when mounting;
 * later signal changes go through an effect, which sends an update if the value differs.
 * `take_sent` also gives the flag saying whether an update marks layout: true for a source, false
 * for a tint.
 */
#include "piece_fixture.hpp"

#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <memory>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

const Color red_tint = Color::literal({1, 0, 0, 1});
const Color accent_tint = Color::role(PaletteRole::Accent, 0.5);

class ImageTest : public PieceTest {
protected:
    const ImageProps& props(NodeId node) { return *headless->node(node)->props.get<ImageProps>(); }
    std::vector<ImageUpdate> updates() { return PieceTest::updates<ImageUpdate>(); }
    static ImageUpdate source(std::string name) { return image_update::Source{std::move(name)}; }
};

// Owned texts are equal when their bytes are, shared ones when they are the same object. Two
// separate shared `hero` allocations therefore differ, and so do an owned and a shared one, though
// `text()` gives the same characters for the three forms.
TEST_F(ImageTest, SourcesCompareOwnedTextsByBytesAndSharedTextsByIdentity) {
    const auto shared = std::make_shared<const std::string>("hero");
    const ImageSource literal("hero");
    EXPECT_EQ(ImageSource(std::string("hero")), ImageSource(std::string("hero")));
    EXPECT_EQ(ImageSource(shared), ImageSource(shared));
    EXPECT_NE(ImageSource(shared), ImageSource(std::make_shared<const std::string>("hero")));
    EXPECT_EQ(literal, literal);
    EXPECT_NE(ImageSource(std::string("hero")), ImageSource(shared)) << "forms differ";
    for (const ImageSource& each : {ImageSource(std::string("hero")), ImageSource(shared), literal}) {
        EXPECT_EQ(each.text(), "hero");
    }
}

TEST_F(ImageTest, AnImageCarriesItsSettingsAndKeepsItsAspectRatioInLayout) {
    const NodeId framed = mount(Image(ImageSource("hero")).aspect_ratio(1.5).tint(red_tint).hint(7).as_template().content_mode(
        ContentMode::Fill));
    // The control without settings: its props equal the defaults plus the source, and without a
    // ratio the node gets no `AspectRatioLayout`.
    const NodeId plain = mount(Image(ImageSource(std::string("icon"))));
    EXPECT_EQ(headless->node(framed)->kind, "kuv.image");
    EXPECT_EQ(props(framed).aspect_ratio, 1.5);
    EXPECT_EQ(props(framed).source.text(), "hero");
    EXPECT_EQ(props(framed).tint, red_tint);
    EXPECT_EQ(props(framed).hint, 7);
    EXPECT_TRUE(props(framed).is_template);
    EXPECT_EQ(props(framed).content_mode, ContentMode::Fill);
    EXPECT_NE(std::dynamic_pointer_cast<AspectRatioLayout>(headless->node(framed)->delegate), nullptr);
    EXPECT_EQ(props(plain), (ImageProps{.source = ImageSource(std::string("icon"))}));
    EXPECT_EQ(std::dynamic_pointer_cast<AspectRatioLayout>(headless->node(plain)->delegate), nullptr);
}

TEST_F(ImageTest, AComputedSourceIsSentOnlyWhenItChangesAndMarksLayout) {
    const auto hero = std::make_shared<const std::string>("hero");
    auto current = create_signal(owner, hero);
    const NodeId node = mount(Image([current] { return ImageSource(current.get()); }));
    EXPECT_EQ(props(node).source, ImageSource(hero));

    current.set(hero);
    drain_effects();
    EXPECT_TRUE(updates().empty()) << "the same shared text again";

    // The same characters in a new allocation count as a change, because shared texts compare by
    // identity. A source that rebuilds its shared string on each run thus causes an update that
    // marks layout.
    const auto copy = std::make_shared<const std::string>("hero");
    current.set(copy);
    drain_effects();
    EXPECT_THAT(take_sent<ImageUpdate>(*record), ElementsAre(Sent<ImageUpdate>{image_update::Source{copy}, true}));
}

TEST_F(ImageTest, ASymbolNamesTheAssetOfItsWeight) {
    struct Case {
        SymbolWeight weight;
        const char* asset;
    };
    // Regular adds no suffix, and 9, which matches none of the named weights used here, falls to
    // the bold asset.
    for (const Case& c : {Case{SymbolWeight::Light, "star__light"}, Case{SymbolWeight::Regular, "star"},
                          Case{SymbolWeight::Bold, "star__bold"}, Case{static_cast<SymbolWeight>(9), "star__bold"}}) {
        SCOPED_TRACE(c.asset);
        const NodeId node = mount(SymbolImage("star").weight(c.weight));
        EXPECT_EQ(props(node), (ImageProps{.source = ImageSource(std::string(c.asset))}));
    }
}

TEST_F(ImageTest, AComputedSymbolNameKeepsItsWeight) {
    auto name = create_signal(owner, std::string("a"));
    mount(SymbolImage([name] { return name.get(); }).weight(SymbolWeight::Bold));
    name.set("b");
    drain_effects();
    // This repeat sends nothing, so two updates remain from three settings. The first `a__bold`
    // went into the props at mounting.
    name.set("b");
    drain_effects();
    name.set("a");
    drain_effects();
    EXPECT_THAT(updates(), ElementsAre(source("b__bold"), source("a__bold")));
}

TEST_F(ImageTest, AComputedTintIsSentOnChangeWithoutLayout) {
    auto tinted = create_signal(owner, true);
    const NodeId node = mount(SymbolImage("dot").tint([tinted] { return tinted.get() ? accent_tint : red_tint; }));
    EXPECT_EQ(props(node).tint, accent_tint);
    tinted.set(true);
    drain_effects();
    EXPECT_TRUE(updates().empty());

    tinted.set(false);
    drain_effects();
    EXPECT_THAT(take_sent<ImageUpdate>(*record), ElementsAre(Sent<ImageUpdate>{image_update::Tint{red_tint}, false}));
}

TEST_F(ImageTest, FixedSettingsAndADisposedOwnerSendNothing) {
    auto name = create_signal(owner, std::string("a"));
    const Owner page = create_child_owner(owner);
    // A fixed tint next to a computed source: after the page is disposed neither may send, even
    // though `name` outlives the page.
    mount(SymbolImage("fixed").tint(red_tint), page);
    mount(Image([name] { return ImageSource(name.get()); }), page);
    dispose_owner(page);
    name.set("b");
    drain_effects();
    EXPECT_TRUE(updates().empty());
}

TEST_F(ImageTest, MountingDoesNotSubscribeTheEnclosingEffect) {
    auto name = create_signal(owner, std::string("a"));
    // Both pieces read `name` while mounting inside an effect. If the enclosing effect tracked
    // that read, setting `name` would run it again and `enclosing_runs` would pass 2.
    mount_in_effect(owner, [name] { return SymbolImage([name] { return name.get(); }); });
    mount_in_effect(owner, [name] { return Image([name] { return ImageSource(name.get()); }); });
    name.set("b");
    drain_effects();
    EXPECT_EQ(enclosing_runs, 2) << "one run each, at creation";
}

} // namespace
} // namespace kuv::testing
