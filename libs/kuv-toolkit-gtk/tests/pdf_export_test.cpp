// Drawings exported as one PDF document: a page per drawing at its own size,
// the title and author when given, the result delivered as an event.
#include "app_fixture.hpp"
#include "native_tree_fixture.hpp"

#include <kuv/image/pdf_pages.hpp>
#include <kuv/spec/display_list.hpp>

#include <string>
#include <vector>

namespace pdf_export_test {

namespace c = kuv::canvas;

// Exports drawings as PDF documents and searches the bytes as text. A test gives its pages and
// metadata to exported(), which passes them to the tree and turns the recorded result event into a
// string.
class PdfExport : public kuv::gtk::testing::NativeTreeTest {
protected:
    // The document's bytes as text; "<failed>" with the failure.
    std::string exported(std::vector<kuv::PdfPage> pages, kuv::PdfMetadata metadata) {
        // A test may export twice, and the count below must see this export's result alone.
        recorder.events.clear();
        // The number 21 has to come back in the event. The event is read without a wait, so it
        // must be delivered before this call returns.
        tree->export_pdf(21, std::move(pages), std::move(metadata));
        const auto results = recorder.of<kuv::ev::PdfExported>();
        EXPECT_EQ(results.size(), 1u);
        // A failed EXPECT does not leave the function, so the empty case must return before
        // results[0] is read.
        if (results.empty()) return "<none>";
        EXPECT_EQ(results[0].first, kuv::no_target);
        EXPECT_EQ(results[0].second.request, 21u);
        if (!results[0].second.bytes) return "<failed>";
        return {results[0].second.bytes->begin(), results[0].second.bytes->end()};
    }
    kuv::gtk::testing::EventRecorder recorder;
};

c::DisplayList square() {
    const std::vector<c::DrawCommand> commands{
        c::FillShape{c::Rectangle{{10, 10, 20, 20}}, kuv::Color::literal({1, 0, 0, 1})}};
    return c::DisplayList::encode(commands);
}

TEST_F(PdfExport, EachDrawingBecomesAPageOfItsOwnSize) {
    const std::string pdf =
        exported({{square(), 200, 100}, {square(), 50, 80}}, {.title = "Week plan", .author = "Ostrel"});
    // A search from the right that starts at 0 can match nowhere but at the very beginning.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 200 100 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 50 80 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Week plan)"), std::string::npos);
    EXPECT_NE(pdf.find("/Author (Ostrel)"), std::string::npos);
}

TEST_F(PdfExport, ATitleWithoutAuthorAndNoPagesStillMakeADocument) {
    const std::string titled = exported({{square(), 100, 100}}, {.title = "Only a title"});
    EXPECT_NE(titled.find("/Title (Only a title)"), std::string::npos);
    EXPECT_EQ(titled.find("/Author"), std::string::npos);

    // No pages is not a failure: "<failed>" would not pass the header check.
    const std::string empty = exported({}, {});
    EXPECT_EQ(empty.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(empty.find("/Title"), std::string::npos);
}

} // namespace pdf_export_test
