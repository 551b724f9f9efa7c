// The real graphics layer on a recording display: driver names, starting
// graphics from the driver file, fonts from their files, colours, and what
// it hands to the display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/bgi/bgi_graphics.h"
#include "tests/bgi/lit_box.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// ---- A display that records ----

class RecordingDisplay final : public DisplayDevice {
public:
    // Notes the request before answering it, so a refused mode is recorded too. The answer is
    // accepts_mode, which lets a test play a machine without a fitting screen.
    bool set_mode(int width, int height, const Palette& palette) override
    {
        modes.emplace_back(width, height);
        last_palette = palette;
        return accepts_mode;
    }
    void show(const Framebuffer& framebuffer, const ChangedArea& area) override
    {
        (void)framebuffer;
        // Only the area is kept; tests that care about pixels read them from
        // bgi.state().framebuffer.
        shown.push_back(area);
    }

    // Has to be set before graphics are started, because the display is asked for its mode during
    // init_graph.
    bool accepts_mode = true;
    std::vector<std::pair<int, int>> modes;
    Palette last_palette{};
    std::vector<ChangedArea> shown;
};

// Empty as long as nothing asked the program to end, which a plain int could not tell from exit
// code 0. It lives outside the fixture because record_end is a plain function without access to
// the fixture's members.
std::optional<int> ended_with;

// Stands in for ending the process. It returns, so the test goes on after the call that ended the
// program and can check what was printed.
void record_end(int exit_code)
{
    ended_with = exit_code;
}

// A fresh directory to start graphics in, for copies of the built files.
class BgiGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable outlives the fixture, so an ending recorded by an earlier test in the same
        // process would otherwise still be there.
        ended_with.reset();
        directory = make_scratch_folder("logo-bgi-test-");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes its
        // files to an empty path.
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override { remove_scratch_folder(directory); }

    // copy_file throws when the target exists, so a built file can be copied under a name only
    // once per test. write_file replaces what is there, which is how a test swaps a font after
    // copying it.
    void copy_built(const char* name) { fs::copy_file(fs::path(LOGO_FILES_DIR) / name, directory / name); }
    void write_file(const char* name, const std::string& text)
    {
        std::ofstream(directory / name, std::ios::binary) << text;
    }

    // Starts graphics as the logo does: driver "egavga", mode 2.
    int start_graphics(int mode = 2)
    {
        // init_graph may change driver: on success it keeps the number from install_user_driver,
        // 11 for "egavga", and on failure it holds the error code. Returning it lets a test check
        // both outcomes.
        int driver = bgi.install_user_driver("egavga");
        bgi.init_graph(driver, mode, directory.string());
        return driver;
    }

    fs::path directory;
    // Declared before bgi, which takes its address. Members are destroyed in reverse order, so the
    // display also outlives the graphics layer that uses it.
    RecordingDisplay display;
    BgiGraphics bgi{&display, record_end};
};

// ---- Driver names ----

TEST_F(BgiGraphicsTest, DriverNamesAreMatchedUpperCasedInTheirTable)
{
    // Numbers 10 to 15 are names already in the table, here in mixed case. The unknown "svga256"
    // then gets the next number, 16, and its second spelling has to find that entry instead of
    // adding number 17.
    const std::pair<const char*, int> names[] = {{"egavga", 11},  {"EGAVGA", 11}, {"EgaVga", 11}, {"cga", 10},
                                                 {"IBM8514", 12}, {"herc", 13},   {"att", 14},    {"pc3270", 15}};
    for (auto [name, number] : names)
        EXPECT_EQ(bgi.install_user_driver(name), number) << name;
    EXPECT_EQ(bgi.install_user_driver("svga256"), 16) << "a new name is added";
    EXPECT_EQ(bgi.install_user_driver("SVGA256"), 16);
}

// ---- Starting graphics ----

struct StartCase {
    const char* name;
    const char* driver_file;  // "built", "none" or the file's text
    int mode;
    bool display_accepts;
    // Expected from graph_result and, when it is not gr_ok, also as the value left in the driver
    // variable.
    int result;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
    // instead of the bytes of the struct.
    friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

class GraphicsStartTest : public BgiGraphicsTest, public ::testing::WithParamInterface<StartCase> { };

TEST_P(GraphicsStartTest, ReportsWhyGraphicsDidNotStart)
{
    const StartCase& c = GetParam();
    if (std::string(c.driver_file) == "built")
        copy_built("EGAVGA.BGI");
    else if (std::string(c.driver_file) != "none")
        write_file("EGAVGA.BGI", c.driver_file);
    display.accepts_mode = c.display_accepts;

    int driver = start_graphics(c.mode);
    // With mode 7, for example, driver goes in as 11 and comes back as gr_invalid_mode; only a
    // successful start leaves the 11.
    EXPECT_EQ(driver, c.result == gr_ok ? 11 : c.result);
    EXPECT_EQ(bgi.graph_result(), c.result);
    // The order of the two reads matters: the first fetches the result and clears it, so the
    // second gives gr_ok even after a failed start.
    EXPECT_EQ(bgi.graph_result(), gr_ok) << "reading the result resets it";
    EXPECT_EQ(bgi.state().started, c.result == gr_ok);
}

// Each failing row spoils one thing only, the file, the mode or the display, so the expected error
// can have no other cause.
INSTANTIATE_TEST_SUITE_P(Outcomes, GraphicsStartTest,
                         ::testing::Values(StartCase{"started", "built", 2, true, gr_ok},
                                           StartCase{"driver_file_missing", "none", 2, true, gr_file_not_found},
                                           StartCase{"driver_file_unusable", "MZ\x90 not a driver", 2, true,
                                                     gr_invalid_driver},
                                           StartCase{"mode_not_offered", "built", 7, true, gr_invalid_mode},
                                           StartCase{"no_screen_for_the_mode", "built", 2, false, gr_not_detected}),
                         CaseName());

TEST_F(BgiGraphicsTest, StartsA640By480ScreenInTheDriversPalette)
{
    copy_built("EGAVGA.BGI");
    start_graphics();
    // Comparing the whole list also proves that the mode was set once only. It is an ASSERT
    // because the palette checks below mean nothing if no mode was set.
    ASSERT_EQ(display.modes, (std::vector<std::pair<int, int>>{{640, 480}}));
    EXPECT_EQ(display.last_palette[1], (RgbColour{0, 0, 170}));
    EXPECT_EQ(display.last_palette[14], (RgbColour{255, 255, 85}));
    const Framebuffer& screen = bgi.state().framebuffer;
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    // All 307,200 pixels have to be entry 0, so a start leaves nothing drawn.
    EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), 0), 640 * 480);
}

TEST_F(BgiGraphicsTest, FindsTheDriverFileInTheCurrentDirectoryForAnEmptyPath)
{
    copy_built("EGAVGA.BGI");
    fs::path previous = fs::current_path();
    // The current directory belongs to the whole process. It is put back before the checks, so
    // that later tests do not start in this one and TearDown does not remove the directory the
    // process stands in.
    fs::current_path(directory);
    int driver = bgi.install_user_driver("egavga");
    int mode = 2;
    bgi.init_graph(driver, mode, "");
    fs::current_path(previous);
    EXPECT_EQ(driver, 11);
    EXPECT_TRUE(bgi.state().started);
}

// ---- Files of an installed program ----

// Where each file is: "here" at the driver path, "installed" in the data
// folder, "both", "broken_here" (an unusable file at the path, a usable one
// installed) or "none".
struct InstalledFilesCase {
    const char* name;
    const char* driver;
    const char* font;
    int driver_result;
    // Compared only when driver_result is gr_ok, since a font can be chosen only after graphics
    // have started.
    bool stroked;

    friend void PrintTo(const InstalledFilesCase& c, std::ostream* out) { *out << c.name; }
};

class InstalledFilesTest : public BgiGraphicsTest, public ::testing::WithParamInterface<InstalledFilesCase> {
protected:
    void SetUp() override
    {
        // The base class makes the scratch folder, so it has to run before data_folder is placed
        // inside it. TearDown of the base then removes both together.
        BgiGraphicsTest::SetUp();
        data_folder = directory / "share-kartoteka";
        fs::create_directories(data_folder);
    }

    void place(const char* name, std::string_view where)
    {
        // The conditions are separate and not a chain, because "both" and "broken_here" put a file
        // in two places. "none" matches no condition and places nothing.
        if (where == "here" || where == "both")
            copy_built(name);
        if (where == "broken_here")
            write_file(name, "not a file of its kind\n");
        if (where == "installed" || where == "both" || where == "broken_here")
            fs::copy_file(fs::path(LOGO_FILES_DIR) / name, data_folder / name);
    }

    fs::path data_folder;
};

// Each file comes from the driver path when it is there, usable or not, and
// only otherwise from the data folder.
TEST_P(InstalledFilesTest, TakesEachFileFromThePathFirstThenFromTheDataFolder)
{
    const InstalledFilesCase& c = GetParam();
    place("EGAVGA.BGI", c.driver);
    place("SIMP.CHR", c.font);
    // The fixture's own bgi was built without a data folder, so the test makes a second layer on
    // the same display and the same ending function.
    BgiGraphics installed(&display, record_end, data_folder.string());
    int driver = installed.install_user_driver("egavga");
    int mode = 2;
    installed.init_graph(driver, mode, directory.string());
    EXPECT_EQ(installed.graph_result(), c.driver_result);
    // Choosing a font without graphics would end the program through record_end, so a case whose
    // driver failed stops here.
    if (c.driver_result != gr_ok)
        return;
    installed.set_text_style(6, 0, 5);
    EXPECT_EQ(installed.state().stroked, c.stroked);
}

// The two "broken_here" rows hold the rule that the first file found decides: a usable copy lies
// in the data folder, yet the driver gives gr_invalid_driver and the font falls back to the bitmap
// one.
INSTANTIATE_TEST_SUITE_P(
    Places, InstalledFilesTest,
    ::testing::Values(InstalledFilesCase{"both_here", "here", "here", gr_ok, true},
                      InstalledFilesCase{"both_installed", "installed", "installed", gr_ok, true},
                      InstalledFilesCase{"driver_here_font_installed", "here", "installed", gr_ok, true},
                      InstalledFilesCase{"driver_installed_font_here", "installed", "here", gr_ok, true},
                      InstalledFilesCase{"in_both_places", "both", "both", gr_ok, true},
                      InstalledFilesCase{"driver_nowhere", "none", "installed", gr_file_not_found, false},
                      InstalledFilesCase{"font_nowhere", "installed", "none", gr_ok, false},
                      InstalledFilesCase{"unusable_driver_here", "broken_here", "installed", gr_invalid_driver, false},
                      InstalledFilesCase{"unusable_font_here", "installed", "broken_here", gr_ok, false}),
    CaseName());

// ---- Text style ----

struct NotStartedCase {
    const char* name;
    bool driver_file;
    bool display_accepts;

    friend void PrintTo(const NotStartedCase& c, std::ostream* out) { *out << c.name; }
};

class NotStartedTest : public BgiGraphicsTest, public ::testing::WithParamInterface<NotStartedCase> { };

// Unlike a missing font, which only sets a result, choosing a text style before graphics run ends
// the program with exit code 1. Both causes of a failed start must lead to the same message.
TEST_P(NotStartedTest, TextStyleEndsTheProgramWithTheBgiError)
{
    if (GetParam().driver_file)
        copy_built("EGAVGA.BGI");
    display.accepts_mode = GetParam().display_accepts;
    start_graphics();
    ::testing::internal::CaptureStdout();
    bgi.set_text_style(6, 0, 5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "BGI Error: Graphics not initialized (use InitGraph)\n");
    EXPECT_EQ(ended_with, 1);
}

INSTANTIATE_TEST_SUITE_P(Causes, NotStartedTest,
                         ::testing::Values(NotStartedCase{"no_driver_file", false, true},
                                           NotStartedCase{"no_screen", true, false}),
                         CaseName());

struct FontFileCase {
    const char* name;
    const char* font_file;  // "built", "none" or the file's text
    int result;
    bool stroked;

    friend void PrintTo(const FontFileCase& c, std::ostream* out) { *out << c.name; }
};

class FontFileTest : public BgiGraphicsTest, public ::testing::WithParamInterface<FontFileCase> { };

// Without a usable SIMP.CHR the text comes in the 8 x 8 bitmap font at size 1.
TEST_P(FontFileTest, FallsBackToTheBitmapFontAtSizeOne)
{
    const FontFileCase& c = GetParam();
    // The driver is good in these cases, so the font file alone decides the result.
    copy_built("EGAVGA.BGI");
    if (std::string(c.font_file) == "built")
        copy_built("SIMP.CHR");
    else if (std::string(c.font_file) != "none")
        write_file("SIMP.CHR", c.font_file);
    start_graphics();
    bgi.set_text_style(6, 0, 5);
    EXPECT_EQ(bgi.graph_result(), c.result);
    // Colour 33 keeps its low four bits, 33 - 32 = 1, so the text is drawn in entry 1 and lit_box
    // can see it.
    bgi.set_colour(33);
    bgi.out_text_xy(300, 200, "NOLBEX");
    Box box = lit_box(bgi.state().framebuffer);
    // An empty box has its right far below its left, and its negative width would pass the upper
    // limits of the bitmap case. This check stops that.
    ASSERT_GE(box.right, box.left) << "something is drawn";
    // At size 5 capitals are 21 * 5 / 4, about 26 pixels high. Six bitmap letters fill at most 48
    // by 8 pixels, so the differences stay below 48 and 8 and the two fonts cannot be mistaken for
    // each other.
    if (c.stroked) {
        EXPECT_GT(box.bottom - box.top, 20);
        EXPECT_GT(box.right - box.left, 100);
    } else {
        EXPECT_LT(box.bottom - box.top, 8);
        EXPECT_LT(box.right - box.left, 48);
    }
    EXPECT_FALSE(ended_with.has_value());
}

// In the "cut_short" row the last point has an x and a comma but no y, so a file that begins well
// must still be refused as a whole.
INSTANTIATE_TEST_SUITE_P(Files, FontFileTest,
                         ::testing::Values(FontFileCase{"usable", "built", gr_ok, true},
                                           FontFileCase{"missing", "none", gr_font_not_found, false},
                                           FontFileCase{"unusable", "PK\x03\x04 some archive", gr_invalid_font, false},
                                           FontFileCase{"cut_short",
                                                        "stroked-font SIMP\nheight -12 9\nglyph 65 -9 9 0,-12 -8,",
                                                        gr_invalid_font, false}),
                         CaseName());

// ---- Colours and showing ----

TEST_F(BgiGraphicsTest, DrawsInThePaletteEntryOfTheColoursLowFourBits)
{
    copy_built("EGAVGA.BGI");
    copy_built("SIMP.CHR");
    start_graphics();
    bgi.set_text_style(6, 0, 5);
    // Colours of 16 and more wrap: 40 is 32 + 8 and gives entry 8, 46 gives 14, and both 16 and 32
    // give 0, which draws in the background entry.
    const std::pair<int, std::uint8_t> colour_entries[] = {{32, 0},  {33, 1}, {40, 8}, {46, 14},
                                                           {15, 15}, {16, 0}, {0, 0}};
    bgi.set_colour(15);
    bgi.out_text_xy(100, 100, "NOLBEX");
    // A copy, because the loop draws over the same framebuffer. It serves as the mask of the
    // pixels that belong to the text.
    std::vector<std::uint8_t> white = bgi.state().framebuffer.pixels;
    // The screen is not cleared between colours. A redraw must cover exactly the pixels of the one
    // before, or a rest of the old colour fails the comparison.
    for (auto [colour, entry] : colour_entries) {
        bgi.set_colour(colour);
        bgi.out_text_xy(100, 100, "NOLBEX");
        const std::vector<std::uint8_t>& pixels = bgi.state().framebuffer.pixels;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], white[i] != 0 ? entry : 0) << "colour " << colour;
    }
}

// ---- Text traced once and drawn again ----

struct TextDraw {
    const char* text;
    int size;
    int colour;
    int x;
    int y;
};

// Each text as the stroked font draws it in its size, whatever was drawn
// before it: a text or a size of its own is traced anew.
TEST_F(BgiGraphicsTest, DrawsEachTextInItsOwnSizeWhateverCameBefore)
{
    copy_built("EGAVGA.BGI");
    copy_built("SIMP.CHR");
    start_graphics();
    // The order is chosen to catch a stale tracing: the same text again elsewhere, a shorter text
    // that begins alike, that text in another size, the first text erased with colour 0, and at
    // last the long text in a new size.
    const TextDraw draws[] = {{"NOLBEX", 5, 1, 10, 10}, {"NOLBEX", 5, 2, 200, 20}, {"NOL", 5, 3, 10, 80},
                              {"NOL", 8, 4, 10, 150},   {"NOLBEX", 5, 0, 10, 10},  {"NOLBEX", 4, 5, 300, 300}};
    // Collects the drawings just as the screen does, so the comparison after each step also shows
    // damage to an earlier text.
    Framebuffer expected;
    reset_framebuffer(expected, 640, 480);
    for (const TextDraw& draw : draws) {
        bgi.set_text_style(6, 0, draw.size);
        bgi.set_colour(draw.colour);
        bgi.out_text_xy(draw.x, draw.y, draw.text);
        // Draws directly with the font the layer has loaded, past whatever the layer keeps between
        // calls.
        draw_stroked_text(expected, bgi.state().font, draw.x, draw.y, draw.size, draw.text,
                          static_cast<std::uint8_t>(draw.colour));
        ASSERT_EQ(bgi.state().framebuffer.pixels, expected.pixels) << draw.text << " at size " << draw.size;
    }
}

// A font file read again (after the bitmap font) draws in what it now holds.
TEST_F(BgiGraphicsTest, DrawsTextInTheFontFileAsReadAgain)
{
    copy_built("EGAVGA.BGI");
    copy_built("SIMP.CHR");
    start_graphics();
    bgi.set_text_style(6, 0, 5);
    bgi.set_colour(1);
    bgi.out_text_xy(100, 100, "N");
    // Drawing the letter again in colour 0 blanks the screen, so that the box measured at the end
    // holds the new font's letter alone.
    bgi.set_colour(0);
    bgi.out_text_xy(100, 100, "N");
    bgi.set_text_style(0, 0, 1);
    // Glyph 78 is 'N'. Its one stroke runs from 2,-12 to 2,9, the same x at both ends, so it must
    // come out one pixel wide.
    const std::string bar_font = "stroked-font SIMP\nheight -12 9\nglyph 78 0 4 2,-12 2,9\n";
    write_file("SIMP.CHR", bar_font);
    bgi.set_text_style(6, 0, 5);
    // Rules out the fallback: with a refused file the bitmap font would draw the N and the checks
    // below would measure the wrong font.
    ASSERT_EQ(bgi.graph_result(), gr_ok);
    bgi.set_colour(1);
    bgi.out_text_xy(100, 100, "N");
    Box box = lit_box(bgi.state().framebuffer);
    EXPECT_EQ(box.left, box.right) << "the new font's N is one upright stroke";
    // As many lit pixels as rows means that the line has no gaps.
    EXPECT_EQ(box.lit, box.bottom - box.top + 1);
}

TEST_F(BgiGraphicsTest, HandsOnlyWhatChangedToTheDisplay)
{
    copy_built("EGAVGA.BGI");
    copy_built("SIMP.CHR");
    start_graphics();
    bgi.set_text_style(6, 0, 5);
    bgi.show_changes();
    // An ASSERT, because the next lines index the list. The first call hands over the whole screen
    // although nothing has been drawn yet.
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown[0].right, 639) << "the blank screen first";
    EXPECT_EQ(display.shown[0].bottom, 479);

    bgi.set_colour(34);
    bgi.out_text_xy(50, 60, "NOLBEX");
    bgi.show_changes();
    bgi.show_changes();
    ASSERT_EQ(display.shown.size(), 2u) << "nothing new, nothing shown";
    // The screen was blank before the text, so the box of lit pixels is also the box of changed
    // ones. That would not hold if something had been drawn earlier.
    Box box = lit_box(bgi.state().framebuffer);
    EXPECT_EQ(display.shown[1].left, box.left);
    EXPECT_EQ(display.shown[1].top, box.top);
    EXPECT_EQ(display.shown[1].right, box.right);
    EXPECT_EQ(display.shown[1].bottom, box.bottom);
}

}  // namespace
