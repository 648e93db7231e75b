// Styled labels: what a label node's style and runs ask for is what Pango
// lays the label out with, and outside text shows literally.
#include "native_tree_fixture.hpp"
#include "text/label_text.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::Color;
using kuv::LabelFont;
using kuv::NodeId;
using kuv::Rgba;
using kuv::TextFont;
using kuv::TextRun;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::NativeTreeTest;
using kuv::gtk::text::LabelRecord;

// The attributes Pango lays the label out with, markup's included: copies
// the set owns.
class Attributes final {
public:
    // Takes a snapshot: later changes to the label do not show in it, so a test makes a new object
    // after each update. The layout and its list stay the label's, while the attributes fetched
    // from the list are copies to be destroyed here.
    explicit Attributes(GtkWidget* label) {
        PangoAttrList* list = pango_layout_get_attributes(gtk_label_get_layout(GTK_LABEL(label)));
        // A layout without attributes leaves the set empty, and each lookup then gives null.
        if (!list) return;
        GSList* all = pango_attr_list_get_attributes(list);
        for (GSList* at = all; at; at = at->next) m_owned.push_back(static_cast<PangoAttribute*>(at->data));
        // Frees only the list's links; the attributes themselves have moved to m_owned.
        g_slist_free(all);
    }
    // A copy would hold the same pointers and destroy them a second time.
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() {
        for (PangoAttribute* attribute : m_owned) pango_attribute_destroy(attribute);
    }

    // One attribute of the type over exactly [start, end), or null.
    const PangoAttribute* over(PangoAttrType type, guint start = 0, guint end = PANGO_ATTR_INDEX_TO_TEXT_END) const {
        // Both ends must match exactly. With the default range this finds a style set on the label
        // as a whole, whose end is Pango's "to the end of the text" value, and not one whose end
        // is a byte count.
        for (const PangoAttribute* attribute : m_owned)
            if (attribute->klass->type == type && attribute->start_index == start && attribute->end_index == end)
                return attribute;
        return nullptr;
    }
    // The first attribute of the type starting at 0, whatever its end.
    const PangoAttribute* from_start(PangoAttrType type) const {
        // Serves labels with runs, where the style of the whole text ends at a byte index instead
        // of the open end that over() looks for by default.
        for (const PangoAttribute* attribute : m_owned)
            if (attribute->klass->type == type && attribute->start_index == 0) return attribute;
        return nullptr;
    }

private:
    std::vector<PangoAttribute*> m_owned;
};

// Reads the number that follows the common attribute header, so it suits only attribute types that
// keep an int there. The pointer is dereferenced unchecked and must not be null.
int int_value(const PangoAttribute* attribute) { return reinterpret_cast<const PangoAttrInt*>(attribute)->value; }

// Each test gets one label that is never put in a window. The resolution is fixed at 96 dpi,
// because the expected spacings and line heights are worked out from it.
class LabelText : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        if (HasFatalFailure()) return;
        // Letter spacing and line height follow the resolution.
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", 96 * 1024, nullptr);
        // Nothing else holds this label, so the floating reference is taken over here and released
        // in TearDown.
        label = g_object_ref_sink(gtk_label_new(""));
    }
    void TearDown() override {
        if (label) g_object_unref(label);
    }
    // Shows the record group by group, as a node's updates would.
    void show(const LabelRecord& record) {
        // The text and its runs go first, then one update for each style group. A record without a
        // colour sends no Foreground update, and the record's wrap flag is not passed on at all.
        kuv::gtk::text::set_label_text(label, record.text, record.runs);
        kuv::gtk::text::apply_label_update(label, kuv::label_update::Font{record.font});
        kuv::gtk::text::apply_label_update(label, kuv::label_update::Layout{record.layout});
        if (record.color) kuv::gtk::text::apply_label_update(label, kuv::label_update::Foreground{*record.color});
    }

    GtkWidget* label = nullptr;
};

struct StyleCase {
    const char* name;
    LabelRecord record;
    PangoAttrType type;
    int value;
};

// The runs are absent, not merely empty, so the label takes its style from attributes over the
// whole text.
LabelRecord plain(LabelFont font, kuv::LabelLayout layout = {}, std::optional<Color> color = std::nullopt) {
    return LabelRecord{std::move(font), "Water the plants", std::nullopt, layout, color, false};
}

// With the weight left unset the face's own weight applies: 400 for named face 6 and 600 for face
// 4 in the cases below.
LabelFont font_of(TextFont face, double scale = 1.0, std::uint8_t weight = kuv::weight_step_unset) {
    LabelFont font;
    font.face = std::move(face);
    font.scale = scale;
    font.weight = weight;
    return font;
}

TEST_F(LabelText, EveryStyleOfAPlainLabelReachesItsAttributes) {
    LabelFont italic = font_of(TextFont::named(6));
    italic.italic = true;
    // Pango counts in 1/1024 units: 13 points are 13312, and 26 points scaled by 1.5 are 39936.
    // Spacing and line height are in pixels: 0.05 of 13 points is 0.65 points, at 96 dpi 0.867
    // pixels, so 887; a line height of 1 on 10 points is 13.33 pixels, so 13653. A size or line
    // height that would fall below one unit is held at 1024, and a fully transparent colour
    // becomes alpha 1, not 0.
    const std::vector<StyleCase> cases{
        {"body size", plain(font_of(TextFont::named(6))), PANGO_ATTR_SIZE, 13312},
        {"body weight", plain(font_of(TextFont::named(6))), PANGO_ATTR_WEIGHT, 400},
        {"headline weight", plain(font_of(TextFont::named(4))), PANGO_ATTR_WEIGHT, 600},
        {"headline bold", plain(font_of(TextFont::named(4), 1.0, 6)), PANGO_ATTR_WEIGHT, 700},
        {"first step is 200", plain(font_of(TextFont::named(6), 1.0, 0)), PANGO_ATTR_WEIGHT, 200},
        {"second step is 100", plain(font_of(TextFont::named(6), 1.0, 1)), PANGO_ATTR_WEIGHT, 100},
        {"scale zero", plain(font_of(TextFont::named(6), 0.0)), PANGO_ATTR_SIZE, 1024},
        {"title scaled", plain(font_of(TextFont::named(0), 1.5)), PANGO_ATTR_SIZE, 39936},
        {"explicit size", plain(font_of(TextFont::sized(9.5))), PANGO_ATTR_SIZE, 9728},
        {"italic", plain(italic), PANGO_ATTR_STYLE, PANGO_STYLE_ITALIC},
        {"letter spacing", plain(font_of(TextFont::named(6)), {0.05, 0, 0, kuv::Truncation::End}),
         PANGO_ATTR_LETTER_SPACING, 887},
        {"line height", plain(font_of(TextFont::named(8)), {0, 1, 0, kuv::Truncation::End}),
         PANGO_ATTR_ABSOLUTE_LINE_HEIGHT, 13653},
        {"tiny line height", plain(font_of(TextFont::named(8)), {0, 0.01, 0, kuv::Truncation::End}),
         PANGO_ATTR_ABSOLUTE_LINE_HEIGHT, 1024},
        {"transparent colour", plain(font_of(TextFont::named(6)), {}, Color::literal(Rgba{1, 0, 0, 0})),
         PANGO_ATTR_FOREGROUND_ALPHA, 1},
        {"half colour", plain(font_of(TextFont::named(6)), {}, Color::literal(Rgba{1, 0, 0, 0.5})),
         PANGO_ATTR_FOREGROUND_ALPHA, 32768},
    };
    // The label is the same for all cases, so what one case sets is still there when the next is
    // shown. Each case reads a new snapshot and checks one attribute type.
    for (const StyleCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        show(expected.record);
        const Attributes attributes(label);
        const PangoAttribute* found = attributes.over(expected.type);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(int_value(found), expected.value);
    }
}

TEST_F(LabelText, FamiliesFeaturesAndColourOfAPlainLabel) {
    LabelFont font = font_of(TextFont::with_family("Serif", 14));
    font.tabular_figures = true;
    font.oldstyle_figures = true;
    // Channels are scaled to 16 bits: 0.2 of 65535 is 13107, 0.4 is 26214 and 1.0 is 65535.
    show(plain(font, {}, Color::literal(Rgba{0.2, 0.4, 1.0, 1})));
    const Attributes attributes(label);
    const auto* family = attributes.over(PANGO_ATTR_FAMILY);
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(reinterpret_cast<const PangoAttrString*>(family)->value, "Serif");
    const auto* features = attributes.over(PANGO_ATTR_FONT_FEATURES);
    ASSERT_NE(features, nullptr);
    // One attribute carries all the features, joined by commas, with the tabular figures before
    // the old-style ones.
    EXPECT_STREQ(reinterpret_cast<const PangoAttrFontFeatures*>(features)->features, "tnum 1, onum 1");
    const auto* colour = attributes.over(PANGO_ATTR_FOREGROUND);
    ASSERT_NE(colour, nullptr);
    const PangoColor& rgb = reinterpret_cast<const PangoAttrColor*>(colour)->color;
    EXPECT_EQ(rgb.red, 13107);
    EXPECT_EQ(rgb.green, 26214);
    EXPECT_EQ(rgb.blue, 65535);
    // An opaque colour gets no alpha attribute.
    EXPECT_EQ(attributes.over(PANGO_ATTR_FOREGROUND_ALPHA), nullptr);

    // Monospace wins over the family.
    font.monospace = true;
    // The font still names Serif here, so both settings compete for the one family attribute.
    show(plain(font));
    const Attributes monospace(label);
    family = monospace.over(PANGO_ATTR_FAMILY);
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(reinterpret_cast<const PangoAttrString*>(family)->value, "monospace");
}

struct RunCase {
    const char* name;
    TextRun run;
    PangoAttrType type;
};

TEST_F(LabelText, EveryRunStyleReachesTheLabelsAttributesOverItsBytes) {
    // "Buy " then the run over "oat milk" (bytes 4 to 12).
    const auto run = [](auto&& style) {
        // The range is set before the style function is applied, so a case names only what makes
        // its run special.
        TextRun made;
        made.start = 4;
        made.end = 12;
        style(made);
        return made;
    };
    const std::vector<RunCase> cases{
        {"weight", run([](TextRun& r) { r.weight = 6; }), PANGO_ATTR_WEIGHT},
        {"italic", run([](TextRun& r) { r.italic = true; }), PANGO_ATTR_STYLE},
        {"monospace", run([](TextRun& r) { r.monospace = true; }), PANGO_ATTR_FAMILY},
        {"size", run([](TextRun& r) { r.size_scale = 1.5; }), PANGO_ATTR_SIZE},
        {"scaled explicit size",
         run([](TextRun& r) {
             // An explicit 20 points scaled by 0.5. The case asks only that a size attribute
             // covers the run, not which value it has.
             r.font = TextFont::sized(20);
             r.size_scale = 0.5;
         }),
         PANGO_ATTR_SIZE},
        {"features", run([](TextRun& r) { r.small_caps = true; }), PANGO_ATTR_FONT_FEATURES},
        {"foreground", run([](TextRun& r) { r.foreground = Color::literal(Rgba{1, 0, 0, 1}); }), PANGO_ATTR_FOREGROUND},
        {"background", run([](TextRun& r) { r.background = Color::literal(Rgba{1, 1, 0, 1}); }), PANGO_ATTR_BACKGROUND},
        {"underline", run([](TextRun& r) { r.underline = kuv::TextLine{}; }), PANGO_ATTR_UNDERLINE},
        {"underline colour", run([](TextRun& r) { r.underline = kuv::TextLine{Color::literal(Rgba{0, 0, 1, 1})}; }),
         PANGO_ATTR_UNDERLINE_COLOR},
        {"strikethrough", run([](TextRun& r) { r.strikethrough = kuv::TextLine{}; }), PANGO_ATTR_STRIKETHROUGH},
        {"link", run([](TextRun& r) { r.link = "https://example.org/milk"; }), PANGO_ATTR_UNDERLINE},
    };
    for (const RunCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        // The runs are present here, so the label is styled through markup, and the attributes
        // read back are those Pango made from it.
        show(LabelRecord{font_of(TextFont::named(6)), "Buy oat milk today", std::vector<TextRun>{expected.run}, {},
                         std::nullopt, false});
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Buy oat milk today");
        const Attributes attributes(label);
        // The range must be exactly the run's bytes: "Buy " takes 0 to 4 and "oat milk" ends at
        // 12. A style that spilled over its neighbours would not be found.
        EXPECT_NE(attributes.over(expected.type, 4, 12), nullptr);
        // The label's own style spans the whole text.
        const PangoAttribute* size = attributes.from_start(PANGO_ATTR_SIZE);
        // Even when the run has a size of its own, that one starts at 4, so the attribute found at
        // 0 is the label's: 13 points, or 13312.
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(int_value(size), 13312);
    }
}

TEST_F(LabelText, OutsideTextWithMarkupCharactersShowsLiterally) {
    // The text holds a tag and an entity that are already complete. Both must come out as typed:
    // "&amp;" stays five characters and does not turn into "&".
    const std::string text = R"(5 < 6 & "quoted" 'single' <b>not bold</b> &amp;)";
    // A run over the first byte sends the text through markup, where the escaping matters; a plain
    // label would not test it.
    TextRun bold;
    bold.weight = 6;
    bold.start = 0;
    bold.end = 1;
    // A family is outside text as well.
    LabelFont font = font_of(TextFont::with_family(R"(Sans"><b>x</b><span x=")", 13));
    // The family contains a quote and a closing bracket, which would end the attribute and open
    // new tags if it went into the markup unescaped.
    show(LabelRecord{font, text, std::vector<TextRun>{bold}, {}, std::nullopt, false});
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), text);
    const Attributes attributes(label);
    const auto* family = attributes.from_start(PANGO_ATTR_FAMILY);
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(reinterpret_cast<const PangoAttrString*>(family)->value, R"(Sans"><b>x</b><span x=")");
    // The run's own weight over the first byte shows that the markup was parsed and not shown as
    // text.
    EXPECT_NE(attributes.over(PANGO_ATTR_WEIGHT, 0, 1), nullptr);
}

TEST_F(LabelText, APlainTextAfterRunsDropsTheRunsStyleEvenWhenItReadsTheSame) {
    TextRun bold;
    bold.weight = 6;
    bold.start = 0;
    bold.end = 4;
    // The run covers all four bytes of "Done", so the two calls differ only in style. Comparing
    // the visible text alone would miss the change.
    kuv::gtk::text::set_label_text(label, "Done", std::vector<TextRun>{bold});
    kuv::gtk::text::set_label_text(label, "Done", std::nullopt);
    const Attributes attributes(label);
    // The run's weight had the range 0 to 4, while the plain label's has the open end. The two
    // lookups therefore tell a leftover from the label's own weight of 400.
    EXPECT_EQ(attributes.over(PANGO_ATTR_WEIGHT, 0, 4), nullptr);
    const auto* weight = attributes.over(PANGO_ATTR_WEIGHT);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(int_value(weight), 400);
}

TEST_F(LabelText, OneGroupUpdatedKeepsTheOthers) {
    using namespace kuv::gtk::text;
    // A colour alone on a label without a record: the body style in it.
    apply_label_update(label, kuv::label_update::Foreground{Color::literal(Rgba{0, 0.5, 0, 1})});
    // One update is enough to give the label a record, with defaults for the groups that were not
    // mentioned.
    auto record = label_record(label);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->font, LabelFont{});
    {
        const Attributes attributes(label);
        EXPECT_NE(attributes.over(PANGO_ATTR_FOREGROUND), nullptr);
        // The default font comes out at the body size of 13 points.
        EXPECT_EQ(int_value(attributes.over(PANGO_ATTR_SIZE)), 13312);
    }

    // The layout is letter spacing 0.1, no line height, a limit of two lines and truncation in the
    // middle.
    apply_label_update(label, kuv::label_update::Layout{{0.1, 0, 2, kuv::Truncation::Middle}});
    apply_label_update(label, kuv::label_update::Font{font_of(TextFont::named(2))});
    // The record is fetched again, since the variable holds a copy from before the last two
    // updates.
    record = label_record(label);
    EXPECT_EQ(record->layout.line_limit, 2u);
    EXPECT_EQ(record->layout.truncation, kuv::Truncation::Middle);
    // The colour was set first, and neither the layout nor the font update may have cleared it.
    ASSERT_TRUE(record->color.has_value());
    const Attributes attributes(label);
    EXPECT_NE(attributes.over(PANGO_ATTR_FOREGROUND), nullptr);
    EXPECT_NE(attributes.over(PANGO_ATTR_LETTER_SPACING), nullptr);
    // Named face 2 is 17 points, which replaces the 13 points seen above.
    EXPECT_EQ(int_value(attributes.over(PANGO_ATTR_SIZE)), 17 * 1024);
}

// The first three settings go in and the last three are read back from the label. A lines value of
// -1 is GTK's way of saying there is no limit.
struct LineCase {
    const char* name;
    bool wrap;
    std::uint32_t limit;
    kuv::Truncation truncation;
    int lines;
    PangoEllipsizeMode ellipsize;
    GtkOverflow overflow;
};

TEST_F(LabelText, WrappingLineLimitAndTruncation) {
    // Without wrapping the limit is ignored and the truncation still decides the ellipsis. With
    // wrapping, both the ellipsis and the hidden overflow appear only when there is a limit. A
    // limit too large for an int is held at 2147483647 so that it does not turn negative.
    const std::vector<LineCase> cases{
        {"wrap without limit", true, 0, kuv::Truncation::End, -1, PANGO_ELLIPSIZE_NONE, GTK_OVERFLOW_VISIBLE},
        {"wrap to two lines", true, 2, kuv::Truncation::Start, 2, PANGO_ELLIPSIZE_START, GTK_OVERFLOW_HIDDEN},
        {"single line", false, 0, kuv::Truncation::Middle, -1, PANGO_ELLIPSIZE_MIDDLE, GTK_OVERFLOW_VISIBLE},
        {"single line with limit", false, 3, kuv::Truncation::End, -1, PANGO_ELLIPSIZE_END, GTK_OVERFLOW_VISIBLE},
        {"huge limit", true, 4000000000u, kuv::Truncation::End, 2147483647, PANGO_ELLIPSIZE_END,
         GTK_OVERFLOW_HIDDEN},
    };
    for (const LineCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        LabelRecord record = plain(font_of(TextFont::named(6)), {0, 0, expected.limit, expected.truncation});
        record.wrap = expected.wrap;
        // Called directly, because wrapping is part of the record but not of the updates that
        // show() sends.
        kuv::gtk::text::text_attributes(GTK_LABEL(label), record);
        EXPECT_EQ(gtk_label_get_wrap(GTK_LABEL(label)), expected.wrap);
        EXPECT_EQ(gtk_label_get_lines(GTK_LABEL(label)), expected.lines);
        EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(label)), expected.ellipsize);
        EXPECT_EQ(gtk_widget_get_overflow(label), expected.overflow);
    }
}

TEST_F(LabelText, MarkupCarriesTheLabelStyleInOrder) {
    LabelFont font = font_of(TextFont::named(6));
    font.italic = true;
    font.small_caps = true;
    // The run list is present but empty, and the text still gets one span with the label's whole
    // style.
    LabelRecord record{font, "a", std::vector<TextRun>{}, {0.05, 1, 0, kuv::Truncation::End},
                       Color::literal(Rgba{1, 0.5, 0, 0}), false};
    // At 96 dpi, 13 points are 17.33 pixels: a line height of 1 gives 17749, and 0.05 of it as
    // letter spacing gives 887. Colours are 8 bits a channel here, so 0.5 becomes 80 in hex. The
    // alpha is written as 0, unlike the 1 that a plain label's attribute carries. The string is
    // compared whole, so the order of the attributes counts too.
    EXPECT_EQ(kuv::gtk::text::text_markup(record, 96),
              R"(<span size="13312" weight="400" style="italic" font_features="smcp 1" letter_spacing="887" )"
              R"(line_height="17749" foreground="#ff8000" alpha="0">a</span>)");
}

TEST(FontDescriptions, WeightsStepAsLabelsDoAndTheSizeIsAbsolute) {
    // This test has no fixture, so it has to start the toolkit itself.
    kuv::gtk::testing::init_toolkit();
    // The steps do not rise evenly: step 0 is 200 and step 1 is the lighter 100. An unset step
    // falls back to 400, the same as step 3.
    const std::vector<std::pair<std::uint8_t, int>> steps{{0, 200}, {1, 100}, {2, 300}, {3, 400}, {4, 500},
                                                         {5, 600}, {6, 700}, {7, 900}, {8, 1000},
                                                         {kuv::weight_step_unset, 400}};
    for (const auto& [step, weight] : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        // The description belongs to the caller. The checks below are EXPECTs, which carry on
        // after a failure, so the free at the end of the loop is still reached.
        PangoFontDescription* description =
            kuv::gtk::text::font_description_for(kuv::FontSpec{"Serif", step == 2, step}, 20);
        EXPECT_STREQ(pango_font_description_get_family(description), "Serif");
        EXPECT_EQ(static_cast<int>(pango_font_description_get_weight(description)), weight);
        // Only the case with step 2 asks for italic, so both styles are covered in one pass.
        EXPECT_EQ(pango_font_description_get_style(description), step == 2 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // An absolute size is in device units, not points, so 20 stays 20 (times 1024) whatever
        // the resolution.
        EXPECT_TRUE(pango_font_description_get_size_is_absolute(description));
        EXPECT_EQ(pango_font_description_get_size(description), 20 * 1024);
        pango_font_description_free(description);
    }
}

TEST_F(NativeTreeTest, ALabelNodeShowsItsPropsAndUpdatesAndDeliversItsLinks) {
    std::vector<std::pair<std::uint64_t, kuv::Event>> delivered;
    kuv::gtk::set_event_sink([&](std::uint64_t key, kuv::Event event) { delivered.emplace_back(key, std::move(event)); });
    kuv::LabelProps props;
    props.text = "Read the guide";
    TextRun link;
    // In "Read the guide" the word "guide" takes bytes 9 to 14, the end not included.
    link.start = 9;
    link.end = 14;
    link.link = "https://example.org/guide";
    props.runs = {link};
    props.dim = true;
    props.alignment = kuv::TextAlignment::Centre;
    const NodeId id = tree->create_node("kuv.label", kuv::AnyValue::make<kuv::LabelProps>(props),
                                        std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree->append_child(root, id);
    GtkWidget* widget = widget_of(id);
    ASSERT_TRUE(GTK_IS_LABEL(widget));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget)), "Read the guide");
    EXPECT_TRUE(gtk_widget_has_css_class(widget, "dim-label"));
    EXPECT_FLOAT_EQ(gtk_label_get_xalign(GTK_LABEL(widget)), 0.5F);
    // The label must be able to receive the pointer, or its link could not be clicked.
    EXPECT_TRUE(gtk_widget_get_can_target(widget));

    gboolean handled = FALSE;
    // The handler's answer comes back in handled. TRUE ends the emission, so GTK does not go on to
    // open the address itself.
    g_signal_emit_by_name(widget, "activate-link", "https://example.org/guide", &handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(delivered.size(), 1u);
    // The event arrives under the node's packed id, which is how a listener tells the labels
    // apart.
    EXPECT_EQ(delivered[0].first, id.packed());
    const auto* activated = delivered[0].second.get<kuv::ev::LinkActivated>();
    ASSERT_NE(activated, nullptr);
    EXPECT_EQ(activated->target, "https://example.org/guide");

    // This update brings no runs, so the linked text is replaced by plain text, and the size below
    // can be looked up over the open range.
    tree->apply_update(id, kuv::label_update::Text{"Closed"}, kuv::Relayout::Yes);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget)), "Closed");
    tree->apply_update(id, kuv::label_update::Font{font_of(TextFont::named(1))}, kuv::Relayout::Yes);
    // The temporary snapshot lives until the end of the statement, so the attribute is still valid
    // while its value is read. Named face 1 is 22 points.
    EXPECT_EQ(int_value(Attributes(widget).over(PANGO_ATTR_SIZE)), 22 * 1024);
    // The sink refers to a local vector, so it is removed before that vector goes out of scope.
    kuv::gtk::set_event_sink(nullptr);
}

} // namespace
