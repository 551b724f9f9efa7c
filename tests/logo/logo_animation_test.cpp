// The logo animation against a recording graphics layer, a scripted timer
// port, a scripted keyboard and a scripted random source.
#include <gtest/gtest.h>

#include "logoshow/logo_animation.h"
#include "tests/logo/logo_doubles.h"
#include "tests/support/case_name.h"

namespace {

// Runs the logo code with doubles in place of its timer port, keyboard, random source and
// graphics, then checks what it did from the calls they recorded. The doubles share one log, so
// the order of calls to different devices can be checked as well as their values. Tests of the
// whole animation script the random targets and key answers, then call start_logo before
// animate_logo; tests of single steps fill a LogoState by hand and call run_logo_step. The doubles
// must be installed before any of these calls and removed before they are destroyed.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Installs the doubles for each test and reads the shared log back as drawings.
class LogoAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_port_device(&port);
        use_keyboard_device(&keyboard);
        use_random_source(&random);
        use_graphics_layer(&graphics);
    }
    void TearDown() override
    {
        // The logo code reaches its devices through these global settings. Clearing them here,
        // while the members still exist, keeps them from pointing at destroyed doubles after the
        // test.
        use_port_device(nullptr);
        use_keyboard_device(nullptr);
        use_random_source(nullptr);
        use_graphics_layer(nullptr);
    }

    // The drawings in a colour other than 0, in order.
    std::vector<std::pair<int, Point>> drawings() const
    {
        // A text call does not carry its colour, so the colour is remembered from the last colour
        // call before it. Texts in colour 0 are the erasures and are left out.
        std::vector<std::pair<int, Point>> found;
        int colour = -1;
        for (const LoggedCall& call : log) {
            if (call.name == "colour")
                colour = call.values[0];
            else if (call.name == "text" && colour != 0)
                found.push_back({colour, Point{call.values[0], call.values[1]}});
        }
        return found;
    }

    // How many calls of `name` come before the n-th (1-based) drawing.
    int calls_before_drawing(const std::string& name, int n) const
    {
        // Gives the order between drawings and other calls. If there are fewer than n drawings,
        // the result is the count over the whole log.
        int count = 0;
        int seen = 0;
        int colour = -1;
        for (const LoggedCall& call : log) {
            if (call.name == "colour")
                colour = call.values[0];
            // The counter moves only for a text in a colour other than 0, because the conditions
            // before it are tested first. Returning here leaves the n-th drawing itself out of the
            // count.
            if (call.name == "text" && colour != 0 && ++seen == n)
                return count;
            if (call.name == name)
                ++count;
        }
        return count;
    }

    // Must stay the first of these members: the doubles are constructed with it, and members are
    // initialized in the order they are declared.
    CallLog log;
    ScriptedPort port{log, 0, {4000}};
    ScriptedKeyboard keyboard{log};
    ScriptedRandom random{log};
    RecordingGraphics graphics{log};
};

// ---- Start ----

TEST_F(LogoAnimationTest, StartSeedsThenStartsGraphicsThenSelectsTheFont)
{
    LogoState logo;
    start_logo(logo);
    // Stops the test on another count, since the checks below index the log. Four calls also mean
    // that no target is drawn yet; that is left to animate_logo.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].name, "seed");
    EXPECT_EQ(log[1].name, "install_user_driver");
    EXPECT_EQ(log[1].text, "egavga");
    EXPECT_EQ(log[2].name, "init_graph");
    EXPECT_EQ(log[2].values, (std::vector<int>{11, 2}));
    EXPECT_EQ(log[2].text, "");
    EXPECT_EQ(log[3].name, "set_text_style");
    EXPECT_EQ(log[3].values, (std::vector<int>{6, 0, 5}));
    EXPECT_EQ(Point(logo.logo_x, logo.logo_y), (Point{300, 200}));
}

// A first target and where the logo, starting from (300, 200), must be drawn after one step. Each
// coordinate moves by one towards its own target, or stays if it is already there.
struct FirstStepCase {
    const char* name;
    Point target;
    Point drawn_at;

    friend void PrintTo(const FirstStepCase& c, std::ostream* out) { *out << c.name; }
};

class FirstDrawingTest : public LogoAnimationTest, public ::testing::WithParamInterface<FirstStepCase> { };

TEST_P(FirstDrawingTest, IsInColour32OnePixelTowardsTheTarget)
{
    random.values = {GetParam().target.x, GetParam().target.y};
    // A key is seen at every key test, so the animation ends as early as it can.
    keyboard.otherwise = true;
    LogoState logo;
    start_logo(logo);
    animate_logo(logo);
    std::vector<LoggedCall> random_calls = calls_named(log, "random");
    // At least two, not exactly two: in the rows where a coordinate of the target equals that of
    // the start, the first step already meets it and a further target is drawn.
    ASSERT_GE(random_calls.size(), 2u);
    EXPECT_EQ(random_calls[0].values[0], 640) << "x first, from 0 to 639";
    EXPECT_EQ(random_calls[1].values[0], 480) << "then y, from 0 to 479";
    auto drawn = drawings();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].first, 32);
    EXPECT_EQ(drawn[0].second, GetParam().drawn_at);
    EXPECT_EQ(calls_named(log, "text")[0].text, "NOLBEX");
}

INSTANTIATE_TEST_SUITE_P(Targets, FirstDrawingTest,
                         ::testing::Values(FirstStepCase{"up_left", {0, 0}, {299, 199}},
                                           FirstStepCase{"down_right", {639, 479}, {301, 201}},
                                           FirstStepCase{"up_right", {639, 0}, {301, 199}},
                                           FirstStepCase{"straight_down", {300, 479}, {300, 201}},
                                           FirstStepCase{"straight_left", {0, 200}, {299, 200}},
                                           FirstStepCase{"on_the_start", {300, 200}, {300, 200}}),
                         CaseName());

// ---- Colour cycle and drawing ----

// The expected colour of every drawing: 32 for 6 steps, 33 to 45 for 7
// each, 46 for 4; every later cycle 32 for only 5 steps.
std::vector<int> expected_colours(std::size_t steps)
{
    // The first cycle has 6 + 13 * 7 + 4 = 101 steps and the later ones 100. Whole cycles are
    // added until there are enough, then the surplus is cut off: 350 steps need four cycles, 401
    // colours, and end with the second step of colour 39.
    std::vector<int> colours;
    for (int cycle = 0; colours.size() < steps; ++cycle) {
        colours.insert(colours.end(), cycle == 0 ? 6 : 5, 32);
        for (int colour = 33; colour <= 45; ++colour)
            colours.insert(colours.end(), 7, colour);
        colours.insert(colours.end(), 4, 46);
    }
    colours.resize(steps);
    return colours;
}

TEST_F(LogoAnimationTest, ColourCyclesThroughRunsOfSeven)
{
    LogoState logo;  // from (0, 0) towards the far corner: 479 steps
    logo.target_x = 639;
    logo.target_y = 479;
    // Long enough for three whole cycles and part of a fourth, yet below the 479 steps after which
    // y would meet its target and a step would no longer end with next_step.
    const std::size_t steps = 350;
    for (std::size_t i = 0; i < steps; ++i)
        ASSERT_EQ(run_logo_step(logo), StepEnd::next_step);
    std::vector<int> colours;
    for (const auto& drawing : drawings())
        colours.push_back(drawing.first);
    EXPECT_EQ(colours, expected_colours(steps));
}

// Calls run_logo_step directly from a position far from the target, so none of the 30 steps meets
// it: the last one draws at (40, 440).
TEST_F(LogoAnimationTest, EachStepDrawsWaitsThenErasesAtTheSamePlace)
{
    LogoState logo;
    logo.logo_x = 10;
    logo.logo_y = 470;
    logo.target_x = 600;
    logo.target_y = 0;
    for (int step = 1; step <= 30; ++step) {
        // The log then holds one step, and the fixed indices below refer to that step's calls.
        log.clear();
        ASSERT_EQ(run_logo_step(logo), StepEnd::next_step);
        std::vector<std::string> names;
        // Key tests are dropped from the names but stay in the log. The indices 0 to 4 below fit
        // because the key test comes after the five calls compared here.
        for (const LoggedCall& call : log)
            if (call.name != "key_waiting")
                names.push_back(call.name);
        ASSERT_EQ(names, (std::vector<std::string>{"colour", "text", "timer_command", "colour", "text"}));
        EXPECT_NE(log[0].values[0], 0);
        EXPECT_EQ(log[3].values[0], 0);
        Point drawn{log[1].values[0], log[1].values[1]};
        EXPECT_EQ(drawn, (Point{10 + step, 470 - step}));
        // The erasing text must repeat the place and the wording of the drawing, or parts of the
        // logo would be left on the screen.
        EXPECT_EQ((Point{log[4].values[0], log[4].values[1]}), drawn);
        EXPECT_EQ(log[4].text, log[1].text);
        EXPECT_EQ(port.samples % 26, 0) << "a delay of 25 periods: 26 samples 4000 counts apart";
    }
}

// ---- Targets and the key test ----

struct TargetCase {
    const char* name;
    Point target;        // the first target, from (300, 200)
    int steps_to_reach;  // steps until either coordinate meets its target

    friend void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }
};

class TargetTest : public LogoAnimationTest, public ::testing::WithParamInterface<TargetCase> { };

// After the first target the next one is (0, 0), and a key waits from then on.
TEST_P(TargetTest, NewTargetAsSoonAsEitherCoordinateMeetsItsOwn)
{
    const TargetCase& c = GetParam();
    random.values = {c.target.x, c.target.y, 0, 0};
    // One answer for each step before the one that meets the target, which makes no key test. For
    // (305, 400), reached in 5 steps, that is four times no key.
    keyboard.answers.assign(c.steps_to_reach - 1, false);
    keyboard.otherwise = true;
    LogoState logo;
    start_logo(logo);
    animate_logo(logo);

    auto drawn = drawings();
    // One drawing more than the steps to the first target: the step towards (0, 0), after which
    // the waiting key ends the animation.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(c.steps_to_reach) + 1);
    EXPECT_EQ(calls_before_drawing("random", c.steps_to_reach + 1), 4)
        << "the second target comes right after the step that met the first";
    // Together with the check above, this places the second pair of random calls between the two
    // drawings, neither earlier nor later.
    EXPECT_EQ(calls_before_drawing("random", c.steps_to_reach), 2);
    EXPECT_EQ(calls_before_drawing("key_waiting", c.steps_to_reach + 1), c.steps_to_reach - 1)
        << "no key test on the step that met the target";
    // The list counts from 0, so this is the drawing of the step that met the target.
    Point last = drawn[c.steps_to_reach - 1].second;
    EXPECT_TRUE(last.x == c.target.x || last.y == c.target.y);
    // The unanswered tests on the way, steps_to_reach - 1 of them, plus the two that must both see
    // a key at the end: 4 + 2 = 6 for a target 5 steps away.
    EXPECT_EQ(calls_named(log, "key_waiting").size(), static_cast<std::size_t>(c.steps_to_reach) + 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetTest,
                         ::testing::Values(TargetCase{"x_meets_first", {305, 400}, 5},
                                           TargetCase{"y_meets_first", {100, 203}, 3},
                                           TargetCase{"both_meet_together", {290, 190}, 10},
                                           TargetCase{"shares_x_with_the_position", {300, 400}, 1},
                                           TargetCase{"shares_y_with_the_position", {10, 200}, 1},
                                           TargetCase{"equal_to_the_position", {300, 200}, 1}),
                         CaseName());

// The first step meets its target at once and so draws in place without a key test. That is why
// there are two drawings although a key waits from the start.
TEST_F(LogoAnimationTest, TargetEqualToThePositionIsReplacedWithoutMoving)
{
    random.values = {300, 200, 639, 479};
    keyboard.otherwise = true;
    LogoState logo;
    start_logo(logo);
    animate_logo(logo);
    auto drawn = drawings();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].second, (Point{300, 200}));
    EXPECT_EQ(drawn[1].second, (Point{301, 201}));
}

// A script of key answers with the number of drawings and targets it must lead to. A key seen at
// the first test but gone at the second costs a new target, and the animation goes on.
struct KeyCase {
    const char* name;
    std::vector<bool> answers;  // then no key
    int drawings;               // until the animation ends
    int targets;

    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class KeyTest : public LogoAnimationTest, public ::testing::WithParamInterface<KeyCase> { };

// Targets far away: (0, 0), then (639, 479), then (0, 0) again, and so on.
TEST_P(KeyTest, EndsOnlyWhenBothKeyTestsSeeAKey)
{
    // Traced for key_gone_twice: drawing 1 sees a key that is gone at the second test, so target 2
    // follows; drawing 2 sees none; drawing 3 repeats the first case and brings target 3; at
    // drawing 4 both tests see a key. That makes 4 drawings and 3 targets.
    const KeyCase& c = GetParam();
    random.values = {0, 0, 639, 479, 0, 0, 639, 479};
    keyboard.answers.assign(c.answers.begin(), c.answers.end());
    // Once the scripted answers are used up, key tests see a key, which is what ends the animation
    // in these cases.
    keyboard.otherwise = true;
    LogoState logo;
    start_logo(logo);
    animate_logo(logo);
    EXPECT_EQ(drawings().size(), static_cast<std::size_t>(c.drawings));
    // A target takes two random numbers, x and y.
    EXPECT_EQ(calls_named(log, "random").size(), static_cast<std::size_t>(2 * c.targets));
    auto last = log.rbegin();
    EXPECT_EQ(last->name, "key_waiting");
    EXPECT_EQ(last->values[0], 1) << "the animation ends right after a key test that saw a key";
}

INSTANTIATE_TEST_SUITE_P(Answers, KeyTest,
                         ::testing::Values(KeyCase{"key_at_once", {}, 1, 1},
                                           KeyCase{"key_at_the_third_step", {false, false}, 3, 1},
                                           KeyCase{"key_gone_at_the_second_test", {true, false}, 2, 2},
                                           KeyCase{"key_gone_twice", {true, false, false, true, false}, 4, 3}),
                         CaseName());

}  // namespace
