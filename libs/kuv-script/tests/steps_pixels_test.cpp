// Pixel checks and screenshots against a tree whose captures, paints and
// displayed properties the test decides.
#include "png_writer.hpp"
#include "reading_tree.hpp"
#include "steps_fixture.hpp"

#include <kuv/base/base64.hpp>

#include <png.h>
#include <zlib.h>


namespace kuv::script::testing {
namespace {

// An RGB picture, every pixel `background` but the rectangle in `patch`.
Png picture(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> background, Rect patch = {},
            std::array<std::uint8_t, 3> colour = {}) {
    // Samples run row by row from the top, three bytes to a pixel, so a 2 by 2 picture holds 12
    // bytes.
    png_peer::Image image{width, height, PNG_COLOR_TYPE_RGB, 8, false, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The rectangle is half open: {20, 10, 40, 20} colours columns 20 to 59 and rows 10 to
            // 29. The default empty patch holds no pixel, so `colour` then has no effect.
            const bool inside = x >= patch.x && x < patch.x + patch.width && y >= patch.y && y < patch.y + patch.height;
            const auto& pixel = inside ? colour : background;
            image.samples.insert(image.samples.end(), pixel.begin(), pixel.end());
        }
    }
    return png_peer::write_png(image, {PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, "plain"});
}

constexpr std::array<std::uint8_t, 3> white{255, 255, 255};
constexpr std::array<std::uint8_t, 3> red{255, 0, 0};

// Each test gets its own ReadingTree, with no picture until the test sets one.
class PixelSteps : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        tree = &install_own_tree<ReadingTree>();
        // The root measures 100 by 50 points, so a 100 by 50 picture has one pixel to a point, and
        // expected pixels can be read straight off the element frames.
        headless->set_frame(root, {0, 0, 100, 50});
    }
    // Null until SetUp has run. It points at the tree that install_own_tree returned, and the
    // fixture never deletes it.
    ReadingTree* tree = nullptr;
};

TEST_F(PixelSteps, SamplePixelReadsTheElementsPixel) {
    mount("swatch", {20, 10, 40, 20});
    tree->picture = picture(100, 50, white, {20, 10, 40, 20}, red);
    // x and y are fractions of the element's frame: 20 + 0.5 × 40 = 40 and 10 + 0.5 × 20 = 20, so
    // pixel (40, 20) is read. Hex digits are accepted in either case.
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0.5,"y":0.5,"color":"#FF0000","tolerance":0})").ok);
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000","tolerance":0})").ok);
    // The message gives the pixel read in lower case and the wanted colour exactly as the step
    // spelled it. A mismatch can be retried, since a later frame may show the right colour.
    expect_failure(run(R"({"op":"sample_pixel","id":"swatch","x":0.5,"y":0.5,"color":"#00FF00"})"),
                   R"("swatch" at (0.5, 0.5): #ff0000 ≠ #00FF00)", true);
    // The channels differ by 63, 64 and 32. Each is compared on its own and the limit is
    // inclusive: a sum of 159 would fail, and so would 64 under a strict comparison.
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0.5,"y":0.5,"color":"#C04020"})").ok)
        << "within the default tolerance of 64";
}

TEST_F(PixelSteps, TheFarEdgeOfAnElementReadsItsLastPixel) {
    mount("edge", {60, 30, 40, 20});
    tree->picture = picture(100, 50, white, {60, 30, 40, 20}, red);
    // The computed position is (100, 50), one past the last column 99 and the last row 49. It has
    // to be pulled back to (99, 49), or the far edge of an element that touches the window's edge
    // could never be sampled.
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"edge","x":1,"y":1,"color":"#ff0000","tolerance":0})").ok);
}

// A position between two pixels reads the nearer one.
TEST_F(PixelSteps, SamplePixelRoundsToTheNearestPixel) {
    mount("swatch", {10.6, 0, 10, 10});
    tree->picture = picture(100, 50, white, {11, 0, 10, 10}, red);
    // Position 10.6 has to round to 11, the first red column; cutting off the fraction would read
    // white column 10.
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000","tolerance":0})").ok);
    // Here 10.6 + 0.97 × 10 = 20.3 goes down to 20, the last red column, where rounding up would
    // read white column 21.
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0.97,"y":0,"color":"#ff0000","tolerance":0})").ok);
}

TEST_F(PixelSteps, TheCapturesScaleIsAccountedFor) {
    mount("swatch", {0, 0, 10, 10});
    // Twice the window's points.
    tree->picture = picture(200, 100, white, {0, 0, 20, 20}, red);
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000","tolerance":0})").ok);
    // The scale is the picture's width over the window's, 200 / 100 = 2, so point 9 becomes pixel
    // 18, inside the red columns 0 to 19.
    EXPECT_TRUE(run(R"({"op":"sample_pixel","id":"swatch","x":0.9,"y":0.9,"color":"#ff0000","tolerance":0})").ok);
}

TEST_F(PixelSteps, SamplePixelAnswersWhatItCannotRead) {
    mount("swatch", {0, 0, 10, 10});
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    // No picture is set yet, so a step that gets as far as capturing fails with "no window". The
    // malformed colours are reported instead, which shows that they are checked before the
    // capture. They are final, because waiting cannot mend the step's text. The position x = 3
    // also ends in "no window": its bounds can only be checked against a picture.
    const Case cases[] = {
        {R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#FFF"})", R"(sample_pixel: "#FFF" is not #rrggbb)",
         false},
        {R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"ff0000x"})",
         R"(sample_pixel: "ff0000x" is not #rrggbb)", false},
        {R"({"op":"sample_pixel","id":"gone","x":0,"y":0,"color":"#ff0000"})", R"(no element "gone")", true},
        {R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000"})", "sample_pixel capture: no window",
         true},
        {R"({"op":"sample_pixel","id":"swatch","x":3,"y":0,"color":"#ff0000"})", "sample_pixel capture: no window",
         true},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }

    tree->picture = picture(100, 50, white);
    // 20 × 10 = 200 lies far beyond the 100 columns, so it is refused and not pulled back as the
    // exact far edge is. The message names the position, and a retry would not change it.
    expect_failure(run(R"({"op":"sample_pixel","id":"swatch","x":20,"y":0,"color":"#ff0000"})"),
                   R"("swatch": (200, 0) is outside the capture)", false);
    // Three bytes that are no PNG: the step lists the pixel as unread and does not compare it with
    // anything.
    tree->picture = Png{1, 2, 3};
    EXPECT_EQ(run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000"})").data,
              Json::parse(R"({"unread":["pixel"]})"))
        << "an undecodable capture is unread";
    // A tree that reports snapshots as unsupported leads to the same unread data.
    tree->snapshots = SupportLevel::Unsupported;
    EXPECT_EQ(run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000"})").data,
              Json::parse(R"({"unread":["pixel"]})"));
}

TEST_F(PixelSteps, AFailingCaptureIsRetriedThirtyTimesThenUnsupported) {
    // The counters live for the process: this one test walks their whole
    // story, and comes before any other test that captures.
    const auto shot = [&] { return run(R"({"op":"screenshot","name":"s"})"); };
    // Each of the first thirty empty captures asks the caller to try again. The thirty-first
    // answers ok with screenshot_unsupported, so a script on a platform that cannot capture goes
    // on without waiting forever.
    for (int attempt = 0; attempt < 30; ++attempt) {
        SCOPED_TRACE(attempt);
        expect_failure(shot(), "the window has nothing to capture yet", true);
    }
    const Response given_up = shot();
    EXPECT_TRUE(given_up.ok);
    EXPECT_TRUE(given_up.screenshot_unsupported);
    EXPECT_TRUE(shot().screenshot_unsupported) << "never captured: unsupported at once";

    // One successful capture ends the unsupported state: when the picture goes away again, the
    // step is back to a retryable failure, because this process is now known to be able to
    // capture.
    tree->picture = picture(2, 2, red);
    EXPECT_TRUE(shot().png_base64);
    tree->picture.reset();
    expect_failure(shot(), "the window has nothing to capture yet", true);
}

TEST_F(PixelSteps, CapturesWaitForAPaintAfterTheStepArrived) {
    mount("swatch", {0, 0, 10, 10});
    tree->picture = picture(100, 50, red);
    // The picture is present and already has the wanted colour, so the refusal below can only come
    // from the pending checkpoint. Each queued paint serves one step.
    tree->paints.push_back(AnyValue::make<PaintCheckpoint>(PaintCheckpoint::Pending));
    const Response waiting = run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000"})");
    expect_failure(waiting, "waiting for a render checkpoint", true);
    EXPECT_TRUE(waiting.fast_retry);
    tree->paints.push_back(AnyValue::make<PaintCheckpoint>(PaintCheckpoint::Pending));
    const Response screenshot = run(R"({"op":"screenshot","name":"a"})");
    expect_failure(screenshot, "waiting for screenshot render checkpoint", true);
    EXPECT_TRUE(screenshot.fast_retry);
    // A text in place of a checkpoint is an error from the tree. The step puts its own name and
    // "readiness" before it and fails for good, where a pending checkpoint is retried.
    tree->paints.push_back(AnyValue::make<std::string>("window is gone"));
    expect_failure(run(R"({"op":"screenshot","name":"a"})"), "screenshot readiness: window is gone", false);
    tree->paints.push_back(AnyValue::make<std::string>("no window to capture"));
    expect_failure(run(R"({"op":"sample_pixel","id":"swatch","x":0,"y":0,"color":"#ff0000"})"),
                   "sample_pixel readiness: no window to capture", false);
    // The steps that were refused or failed used up a number too: four steps ran, and the tree was
    // asked for 1 to 4.
    EXPECT_EQ(tree->asked_paints, (std::vector<std::uint64_t>{1, 2, 3, 4})) << "one checkpoint per request";
}

// The revision is the window's count of painted frames, none where the
// tree counts none.
TEST_F(PixelSteps, ScreenshotAnswersThePictureAndItsRevision) {
    tree->picture = picture(4, 4, red);
    // With in_process false the step succeeds but carries no picture, leaving the capture to the
    // caller.
    const Response uncounted = run(R"({"op":"screenshot","name":"home","in_process":false})");
    ASSERT_TRUE(uncounted.ok);
    EXPECT_FALSE(uncounted.capture_revision);
    EXPECT_FALSE(uncounted.png_base64);

    tree->frames = 41;
    const Response outside = run(R"({"op":"screenshot","name":"home","in_process":false})");
    ASSERT_TRUE(outside.ok);
    EXPECT_EQ(outside.capture_revision, 41u);
    EXPECT_FALSE(outside.png_base64);

    // The count moves from 41 to 42 between the steps, so a revision remembered from the earlier
    // answer would show up here.
    tree->frames = 42;
    const Response inside = run(R"({"op":"screenshot","name":"home"})");
    ASSERT_TRUE(inside.ok);
    EXPECT_EQ(inside.capture_revision, 42u);
    const Png& png = *tree->picture;
    // The answer must be the base64 of the tree's very bytes, so the picture may not be decoded
    // and written again on its way.
    EXPECT_EQ(inside.png_base64, base64::encode({reinterpret_cast<const char*>(png.data()), png.size()}));
    expect_failure(run(R"({"op":"screenshot","name":"home","window":"settings"})"), R"(no window "settings")", true);
}

TEST_F(PixelSteps, AssertDisplayedComparesWhatTheToolkitReports) {
    const auto faded = mount("faded");
    // The fields are opacity, translation, frame and background. An empty one means that the
    // toolkit reports no value for it, as with the background here.
    tree->displayed[faded] = DisplayedState{0.5, ev::Point{3, 0}, Rect{0, 0, 200, 40}, std::nullopt};
    // Opacity is 0.02 off, within its default of 0.05. The translation is 0.5 off and still
    // passes, so the default tolerance for points is wider than the one for opacity.
    EXPECT_TRUE(run(R"({"op":"assert_displayed","id":"faded","opacity":0.52,"tx":3.5,"width":200,"height":40})").ok);
    expect_failure(run(R"({"op":"assert_displayed","id":"faded","opacity":1})"),
                   R"("faded": displayed opacity 0.500 ≠ expected 1.000 ±0.05)", false);
    // The given tolerance replaces the default. All differences are gathered into one message,
    // joined by semicolons; ty is missing from it because 0 matches 0.
    expect_failure(run(R"({"op":"assert_displayed","id":"faded","tx":0,"ty":0,"width":100,"tolerance":0.5})"),
                   R"("faded": displayed translation 3.000 ≠ expected 0.000 ±0.5; )"
                   R"(displayed frame 200.000 ≠ expected 100.000 ±0.5)",
                   false);
    const Response unread = run(R"({"op":"assert_displayed","id":"faded","background":"#ffffff"})");
    ASSERT_TRUE(unread.ok);
    EXPECT_EQ(unread.data, Json::parse(R"({"unread":["background"]})")) << "the name once";

    const auto tinted = mount("tinted");
    tree->displayed[tinted] = DisplayedState{std::nullopt, std::nullopt, std::nullopt, DisplayedColor{1, 0.5, 0, 1}};
    // 0x80 is 128 / 255 = 0.502, which is within 0.05 of the displayed 0.5.
    EXPECT_TRUE(run(R"({"op":"assert_displayed","id":"tinted","background":"#FF8000"})").ok);
    // Each of red, green and blue is compared and reported on its own, which is why the same name
    // appears three times.
    expect_failure(run(R"({"op":"assert_displayed","id":"tinted","background":"#0000ff"})"),
                   R"("tinted": displayed background 1.000 ≠ expected 0.000 ±0.05; )"
                   R"(displayed background 0.500 ≠ expected 0.000 ±0.05; )"
                   R"(displayed background 0.000 ≠ expected 1.000 ±0.05)",
                   false);
    expect_failure(run(R"({"op":"assert_displayed","id":"tinted","background":"blue"})"),
                   R"(assert_displayed: "blue" is not #rrggbb)", false);
    expect_failure(run(R"({"op":"assert_displayed","id":"gone","opacity":1})"), R"(no element "gone")", true);
}

// While a transition runs, the steps that need a still interface answer a
// retryable refusal and post nothing; once it has settled they act. (Last:
// its screenshot counts as the process's capture.)
TEST_F(PixelSteps, StepsThatNeedAStillInterfaceWaitForTransitionsToSettle) {
    const auto button = mount("button", {0, 0, 10, 10});
    tree->picture = picture(100, 50, red);
    // The steps with if_present name an element that does not exist. They would normally succeed
    // without acting, so their refusal below shows that settling is checked before the element is
    // looked up.
    const std::string_view steps[] = {
        R"({"op":"wait_idle"})",
        R"({"op":"tap","id":"button"})",
        R"({"op":"tap","id":"absent","if_present":true})",
        R"({"op":"select","id":"absent","index":0,"if_present":true})",
        R"({"op":"context_menu","id":"absent","item":"Open","if_present":true})",
        R"({"op":"sample_pixel","id":"button","x":0,"y":0,"color":"#ff0000","tolerance":0})",
        R"({"op":"screenshot","name":"still"})",
    };
    tree->settled = false;
    for (const std::string_view step : steps) {
        SCOPED_TRACE(std::string(step));
        // Cleared for each step, so that an event posted by one is not blamed on the next.
        posted.clear();
        const Response answer = run(step);
        expect_failure(answer, "ui transitions still settling", true);
        EXPECT_FALSE(answer.png_base64);
        EXPECT_TRUE(posted.empty());
    }
    tree->settled = true;
    // The same steps run again with only `settled` changed, so nothing else can have caused the
    // refusals above.
    for (const std::string_view step : steps) {
        SCOPED_TRACE(std::string(step));
        const Response answer = run(step);
        EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
    }
    // An ok answer alone would not show that the tap acted, so this looks for the events it posted
    // to the button.
    EXPECT_FALSE(events_of(R"({"op":"tap","id":"button"})", button).empty());
}

}  // namespace
}  // namespace kuv::script::testing
