/*
 * Checks the easing curves as plain functions of time, then the tweens that carry node properties
 * along them. The curve tests compare a table of known values with the evaluator and pin both ends
 * and the names. The tween tests start a tween, move an application's clock with Advance and read
 * the property, so no real time passes and results fall on frames of 1/60 s. Tests that loop over
 * cases build a clock and an application for each case, so that one case's time and tweens cannot
 * reach the next; the others use the fixture's application and node.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace platform::test {

namespace {

// ---- Curves -----------------------------------------------------------------------------

// Reference values of the classic (t, b, c, d) easing equations with b = 0, c = 1, d = 1,
// computed apart from our closed forms.
constexpr std::array<double, 5> kTimes = {0.1, 0.25, 0.5, 0.7, 0.9};
// Values run parallel to kTimes: values[i] is the curve at kTimes[i], so adding or moving a time
// means redoing that column in each row.
struct Reference {
    Ease ease;
    std::array<double, 5> values;
};
// The rows can be checked by hand: InQuad at 0.7 is 0.7 squared, 0.49, and an Out curve mirrors
// its In curve, so OutQuad at 0.1 is 1 - InQuad(0.9) = 1 - 0.81 = 0.19. Back and Elastic leave the
// range 0 to 1 on purpose, as in OutBack's 1.0877 at 0.5.
const Reference kReferences[] = {
    {Ease::Linear,
     {0.100000000000, 0.250000000000, 0.500000000000, 0.700000000000, 0.900000000000}},
    {Ease::InQuad,
     {0.010000000000, 0.062500000000, 0.250000000000, 0.490000000000, 0.810000000000}},
    {Ease::OutQuad,
     {0.190000000000, 0.437500000000, 0.750000000000, 0.910000000000, 0.990000000000}},
    {Ease::InOutQuad,
     {0.020000000000, 0.125000000000, 0.500000000000, 0.820000000000, 0.980000000000}},
    {Ease::InCubic,
     {0.001000000000, 0.015625000000, 0.125000000000, 0.343000000000, 0.729000000000}},
    {Ease::OutCubic,
     {0.271000000000, 0.578125000000, 0.875000000000, 0.973000000000, 0.999000000000}},
    {Ease::InOutCubic,
     {0.004000000000, 0.062500000000, 0.500000000000, 0.892000000000, 0.996000000000}},
    {Ease::InQuint,
     {0.000010000000, 0.000976562500, 0.031250000000, 0.168070000000, 0.590490000000}},
    {Ease::OutQuint,
     {0.409510000000, 0.762695312500, 0.968750000000, 0.997570000000, 0.999990000000}},
    {Ease::InOutQuint,
     {0.000160000000, 0.015625000000, 0.500000000000, 0.961120000000, 0.999840000000}},
    {Ease::InExpo,
     {0.001953125000, 0.005524271728, 0.031250000000, 0.125000000000, 0.500000000000}},
    {Ease::OutExpo,
     {0.500000000000, 0.823223304703, 0.968750000000, 0.992187500000, 0.998046875000}},
    {Ease::InOutExpo,
     {0.001953125000, 0.015625000000, 0.500000000000, 0.968750000000, 0.998046875000}},
    {Ease::InCirc,
     {0.005012562893, 0.031754163448, 0.133974596216, 0.285857157146, 0.564110105646}},
    {Ease::OutCirc,
     {0.435889894354, 0.661437827766, 0.866025403784, 0.953939201417, 0.994987437107}},
    {Ease::InOutCirc,
     {0.010102051443, 0.066987298108, 0.500000000000, 0.900000000000, 0.989897948557}},
    {Ease::InBack,
     {-0.014314220000, -0.064136562500, -0.087697500000, 0.092867740000, 0.591172020000}},
    {Ease::OutBack,
     {0.408827980000, 0.817409687500, 1.087697500000, 1.080199540000, 1.014314220000}},
    {Ease::InOutBack,
     {-0.037518552000, -0.099681843750, 0.500000000000, 1.078833484000, 1.037518552000}},
    {Ease::InElastic,
     {0.001953125000, -0.005524271728, -0.015625000000, 0.125000000000, -0.250000000000}},
    {Ease::OutElastic,
     {1.250000000000, 0.911611652352, 1.015625000000, 1.003906250000, 0.998046875000}},
    {Ease::InOutElastic,
     {0.000339156597, 0.011969444424, 0.500000000000, 0.976061111153, 0.999660843403}},
    {Ease::InBounce,
     {0.011875000000, 0.027343750000, 0.234375000000, 0.319375000000, 0.924375000000}},
    {Ease::OutBounce,
     {0.075625000000, 0.472656250000, 0.765625000000, 0.930625000000, 0.988125000000}},
    {Ease::InOutBounce,
     {0.030000000000, 0.117187500000, 0.500000000000, 0.955000000000, 0.970000000000}},
};

TEST(Easing, MatchesTheStandardFormulasAtChosenTimes) {
    // A curve added to the enum without a row here stops the build instead of going untested.
    static_assert(std::size(kReferences) == kEaseCount, "every curve has reference values");
    for (const Reference& r : kReferences)
        for (std::size_t i = 0; i < kTimes.size(); ++i)
            EXPECT_NEAR(Evaluate(r.ease, kTimes[i]), r.values[i], 1e-9)
                << EaseName(r.ease) << " at " << kTimes[i];
}

// The ends are compared exactly, without a tolerance. Plain exponential easing would miss: 2^(10(t
// - 1)) gives about 0.001 at t = 0, and a tween along it would jump at its start.
TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndIsNamed) {
    for (int i = 0; i < kEaseCount; ++i) {
        // The cast relies on the curves being numbered from 0 without gaps.
        auto ease = static_cast<Ease>(i);
        EXPECT_EQ(Evaluate(ease, 0), 0) << EaseName(ease);
        EXPECT_EQ(Evaluate(ease, 1), 1) << EaseName(ease);
        EXPECT_EQ(Evaluate(ease, -0.5), 0) << EaseName(ease);  // clamped outside [0, 1]
        EXPECT_EQ(Evaluate(ease, 1.5), 1) << EaseName(ease);
        // The round trip also proves the names distinct: of two curves sharing a name, one would
        // come back as the other.
        EXPECT_EQ(EaseFromName(EaseName(ease)), ease);
    }
    // An unknown name yields no value rather than a default curve.
    EXPECT_EQ(EaseFromName("OutWobble"), std::nullopt);
}

// ---- Tweens -----------------------------------------------------------------------------

constexpr double kFrame = 1.0 / 60;

// Gives each test a fresh application and one node in its world. The base class is built first, so
// app exists when the node's initialiser runs.
class TweenTest : public AppTest {
protected:
    Node* node = app.World().Add("Target");
};

TEST_F(TweenTest, NodeTweensFollowTheirCurveAtChosenTimes) {
    // One tween per family, 0.6 s from 0 to 100; sampled at 0.15, 0.3 and 0.45 s.
    const Ease eases[] = {Ease::Linear,     Ease::OutQuad,      Ease::InCubic,
                          Ease::InOutQuint, Ease::InOutExpo,    Ease::OutCirc,
                          Ease::OutBack,    Ease::InOutElastic, Ease::OutBounce};
    for (Ease ease : eases) {
        VirtualClock clock;
        Application a(clock);
        Node* n = a.World().Add("N");
        a.Tweens().MoveX(*n, 100, 0.6).SetEase(ease);
        for (double at : {0.15, 0.3, 0.45}) {
            // Advancing by the difference keeps the sample times absolute. They are whole frames,
            // 9, 18 and 27 of the tween's 36, so at / 0.6 is the fraction the tween has really
            // reached.
            a.Advance(at - a.Time());
            EXPECT_NEAR(n->position.x, 100 * Evaluate(ease, at / 0.6), 1e-3)
                << EaseName(ease) << " at " << at;
        }
        // Well past the end, the value must rest on the target itself, also for curves that
        // overshoot on the way.
        a.Advance(1);
        EXPECT_FLOAT_EQ(n->position.x, 100) << EaseName(ease);
    }
}

TEST_F(TweenTest, EveryKindSetsItsProperty) {
    node->position = {1, 2, 3};
    app.Tweens().Move(*node, {11, 22, 33}, 0.5);
    app.Tweens().Scale(*node, {2, 3, 1}, 0.5);
    app.Tweens().Rotate(*node, 90, 0.5);
    app.Tweens().Fade(*node, 0, 0.5);
    app.Tweens().Tint(*node, {0, 0.5f, 1, 1}, 0.5);
    float value = -1;
    // A value tween has no node to live with, so it is given a lifetime, here the application's.
    app.Tweens().Value(app.Life(), 10, 20, 0.5, [&](float v) { value = v; });
    app.Advance(0.25);
    // Halfway through, each property is midway between its start and its target: x is 1 + (11 - 1)
    // / 2 = 6, and opacity has gone from 1 to 0.5.
    EXPECT_NEAR(node->position.x, 6, 1e-4);
    EXPECT_NEAR(node->position.z, 18, 1e-4);
    EXPECT_NEAR(node->scale.y, 2, 1e-4);
    EXPECT_NEAR(node->rotation, 45, 1e-3);
    EXPECT_NEAR(node->opacity, 0.5, 1e-4);
    EXPECT_NEAR(node->color.r, 0.5, 1e-4);
    EXPECT_NEAR(value, 15, 1e-4);
    app.Advance(0.5);
    EXPECT_EQ(node->position, (Vec3{11, 22, 33}));
    EXPECT_EQ(node->scale, (Vec3{2, 3, 1}));
    EXPECT_FLOAT_EQ(node->rotation, 90);
    EXPECT_FLOAT_EQ(node->opacity, 0);
    // Finished tweens are dropped from the count without being cancelled.
    EXPECT_EQ(app.Tweens().Count(), 0u);
}

TEST_F(TweenTest, DelayHoldsAndTheStartValueIsReadWhenItEnds) {
    node->position.y = 0;
    app.Tweens().MoveY(*node, 100, 0.5).SetDelay(0.5);
    app.Advance(0.25);
    node->position.y = 50;  // moved by someone else during the delay
    app.Advance(0.25);
    EXPECT_FLOAT_EQ(node->position.y, 50);
    app.Advance(0.25);
    // Half of the way from 50 to 100. Had the start value 0 been taken when the tween was created,
    // y would be 50 here.
    EXPECT_NEAR(node->position.y, 75, 1e-3);
}

TEST_F(TweenTest, ATweenCreatedDuringAFrameFirstMovesInTheNext) {
    Lifetime owner;
    app.Tasks().After(owner, 0.1, [&] { app.Tweens().MoveX(*node, 60, 1); });  // frame 6
    app.Advance(0.1);
    EXPECT_FLOAT_EQ(node->position.x, 0);
    app.Advance(kFrame);
    // One frame's share of 60 units in one second. The creating frame, the sixth, added nothing.
    EXPECT_NEAR(node->position.x, 1, 1e-4);
}

TEST_F(TweenTest, EndsInTheFrameItsDurationIsReached) {
    std::uint64_t doneIn = 0;
    app.Tweens().MoveX(*node, 1, 0.5).SetDelay(0.25).OnComplete([&] { doneIn = app.FrameCount(); });
    app.Advance(2);
    // 1/60 has no exact binary form, so this also checks that rounding in the summed time does not
    // push the end into frame 46.
    EXPECT_EQ(doneIn, 45u);  // (0.25 + 0.5) * 60
}

// Cycles count single legs, not round trips: two ping-pong legs end back at 0 and three end at
// 100. For the sample at 0.6 s, the way back has run 0.1 of its 0.5 s, which gives 100 - 20 = 80.
// The endless tween at 4.1 s is 0.1 s into its ninth cycle, at 20.
TEST_F(TweenTest, CompletionRunsOnceAfterTheLastCycle) {
    struct Case {
        const char* what;
        int cycles;
        LoopType type;
        double sampleAt;  // seconds
        float expected;   // x at sampleAt, the tween goes 0 -> 100 in 0.5 s
        int completions;  // after 5 s
        float end;
    } cases[] = {
        {"once", 1, LoopType::Restart, 0.25, 50, 1, 100},
        {"restart twice, second cycle", 2, LoopType::Restart, 0.75, 50, 1, 100},
        {"ping-pong, on the way back", 2, LoopType::PingPong, 0.6, 80, 1, 0},
        {"ping-pong three legs", 3, LoopType::PingPong, 1.25, 50, 1, 100},
        {"endless", -1, LoopType::Restart, 4.1, 20, 0, -1},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        Application a(clock);
        Node* n = a.World().Add("N");
        int completions = 0;
        a.Tweens().MoveX(*n, 100, 0.5).SetLoops(c.cycles, c.type).OnComplete([&] {
            ++completions;
        });
        a.Advance(c.sampleAt);
        EXPECT_NEAR(n->position.x, c.expected, 1e-2) << c.what;
        a.Advance(5 - c.sampleAt);
        EXPECT_EQ(completions, c.completions) << c.what;
        // A negative end means "not checked": after 5 s the endless tween stands right on the
        // border between two cycles.
        if (c.end >= 0) {
            EXPECT_FLOAT_EQ(n->position.x, c.end) << c.what;
        }
    }
}

TEST_F(TweenTest, StoppingAGroupLeavesValuesWhereTheyAreWithoutCompleting) {
    Node* other = app.World().Add("Other");
    int completions = 0;
    app.Tweens().MoveY(*node, 100, 1).SetId("ShowDialogNowZ").OnComplete([&] { ++completions; });
    app.Tweens().MoveY(*other, 100, 1).SetId("ShowDialogNowZ").OnComplete([&] { ++completions; });
    // Shares its node with a cancelled tween but has another id, which shows that a group is
    // picked by id and not by node.
    auto kept = app.Tweens().MoveX(*node, 100, 1).SetId("HideDialogZ");
    app.Advance(0.5);
    app.Tweens().CancelGroup("ShowDialogNowZ");
    app.Advance(1);
    EXPECT_NEAR(node->position.y, 50, 1e-3);
    EXPECT_NEAR(other->position.y, 50, 1e-3);
    EXPECT_FLOAT_EQ(node->position.x, 100);
    EXPECT_EQ(completions, 0);
    // An id can still be asked about after its tween has ended.
    EXPECT_FALSE(app.Tweens().IsRunning(kept.Id()));
}

TEST_F(TweenTest, ATweenDiesWithItsNode) {
    int completions = 0;
    app.Tweens().Scale(*node, {2, 2, 1}, 1).OnComplete([&] { ++completions; });
    app.Advance(0.5);
    EXPECT_TRUE(app.Tweens().IsTweening(*node));
    node->Destroy();
    // Counted before the next Advance: the tween goes at the moment of destruction, not in a later
    // frame. The node pointer must not be used from here on.
    EXPECT_EQ(app.Tweens().Count(), 0u);
    app.Advance(1);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, CancellingFromACompletionCallbackIsSafe) {
    Node* other = app.World().Add("Other");
    // Captured by reference because the callback is registered before the second tween has an id;
    // it is filled in before the first Advance.
    std::uint64_t second = 0;  // updated after the first in each frame
    app.Tweens().MoveX(*node, 100, 0.5).OnComplete([&] {
        app.Tweens().Cancel(second);  // due to complete in this very frame
        app.Tweens().CancelAll(*node);
        // Has to come after CancelAll, which would otherwise stop this tween too.
        app.Tweens().MoveY(*node, 10, 0.1);  // a follow-up tween still runs
    });
    second = app.Tweens().MoveX(*other, 100, 0.5).Id();
    app.Advance(1);
    EXPECT_FLOAT_EQ(node->position.y, 10);
    // Cancelled before its last step, the second tween keeps the value of the frame before, 29 of
    // 30 steps or about 96.7.
    EXPECT_LT(other->position.x, 100.0f);
}

}  // namespace

}  // namespace platform::test
