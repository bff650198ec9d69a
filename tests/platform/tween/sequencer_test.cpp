/*
 * Runs an engine in fixed 0.01 s frames and compares positions, angles, alphas and callback logs
 * with values worked out by hand from the curve formulas below. The early tests rebuild two real
 * layouts, an overlay and a hand hint, whose create or enable call builds an endless sequence
 * while disable starts a separate fade beside it. Later tests take the timeline rules singly:
 * placing, looping, nesting, killing, completing, destroyed targets and unscaled time. A sequence
 * is laid out before the first frame that plays it, because once playing it ignores further
 * building. Times passed to runTo are absolute, so the calls within a test go forward.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/tween/tween_system.hpp"

using namespace tesslar;

namespace {

constexpr double kFrame = 0.01;
constexpr double kPi = 3.14159265358979323846;

// Works on a fraction of the pass, not on seconds. Half-way through, outQuad(0.5) is 1 - 0.25 =
// 0.75, a figure many expectations below rest on when no ease is set.
double outQuad(double t) { return 1 - (1 - t) * (1 - t); }  // the library's default curve
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }
double inSine(double t) { return 1 - std::cos(t * kPi / 2); }
double lerp(double a, double b, double f) { return a + (b - a) * f; }

struct World {
  Engine engine;
  // Obtained from the engine, so engine has to stay declared above it: members are initialised in
  // declaration order.
  Sequencer& seq = sequencer(engine);
  double now = 0;  // seconds run since the world was made

  // Takes an absolute time and steps the whole frames between now and t. The quotient is rounded
  // rather than truncated, since a difference such as 3.8 - 3.5 divided by 0.01 may fall just
  // under 30 and would otherwise lose a frame. Times that are not multiples of kFrame would let
  // now drift from the engine's own clock.
  void runTo(double t) {
    engine.stepFrames(static_cast<int>(std::lround((t - now) / kFrame)), kFrame);
    now = t;
  }
};

// A group alpha or an image colour, until the UI model exists.
struct Alpha {
  float value = 1;
  // The getter and setter capture this, so the Alpha must stay at the same address for as long as
  // a tween uses the property.
  FloatProperty property(GameObject* owner) {
    return {owner, nullptr, [this] { return value; }, [this](const float& v) { value = v; }};
  }
};

// ---- the tutorial overlay: characters slide together, a heart rises, endlessly -------------------

struct TutorialOverlay {
  // Declared before the transforms because their initialisers use root as the parent.
  GameObject* root;
  Transform& male;
  Transform& female;
  Transform& heart;
  Alpha canvas;
  Sequence animation;

  explicit TutorialOverlay(Engine& e)
      : root(e.createObject("TutorialPanel")),
        male(e.createObject("male", &root->transform())->transform()),
        female(e.createObject("female", &root->transform())->transform()),
        heart(e.createObject("heart", &root->transform())->transform()) {
    male.setLocalPosition({-300, 0, 0});
    female.setLocalPosition({300, 0, 0});
    heart.setLocalScale({0.5f, 0.5f, 0.5f});
  }

  // Lays out 0.5 s pause, 1 s slide, 1 s heart, 0.5 s pause for the arguments the tests pass. Each
  // join starts together with the append before it, so a pair adds its length only once and the
  // total is 3 s.
  void create(Sequencer& s, double startInterval, double transition, double loopInterval) {
    animation = s.sequence();
    animation.prependInterval(startInterval);
    animation.append(s.moveLocalX(male, -118.5f, transition)).join(s.moveLocalX(female, 118, transition));
    animation.append(s.scale(heart, 0.8f, transition)).join(s.moveLocalY(heart, 90, transition));
    animation.appendInterval(loopInterval);
    animation.setLoops(kEndless);
  }

  // Starts the fade on the sequencer instead of placing it in animation, so the endless loop
  // neither delays it nor stops with it. The completion captures this, which means the overlay has
  // to outlive the fade.
  void disable(Sequencer& s, double fadeOutTime) {
    s.fade(canvas.property(root), 0, fadeOutTime).onComplete([this] { root->setActive(false); });
  }
};

TEST(TutorialSequences, OverlayLoopsFromItsStartValues) {
  World w;
  TutorialOverlay overlay(w.engine);
  overlay.create(w.seq, 0.5, 1.0, 0.5);
  EXPECT_DOUBLE_EQ(overlay.animation.duration(), 3.0);

  // Loop time → expected (male x, female x, heart scale, heart y).
  auto expectAt = [&](double loopTime) {
    // Turns loop time into the fraction of each 1 s stage: the slide begins at 0.5 and the heart
    // at 1.5. At loop time 1.0, move is 0.5 and rise is 0, so the male stands at -300 + 181.5 *
    // 0.75 = -163.875 and the heart has not begun.
    double move = std::clamp(loopTime - 0.5, 0.0, 1.0), rise = std::clamp(loopTime - 1.5, 0.0, 1.0);
    double m = outQuad(move), r = outQuad(rise);
    EXPECT_NEAR(overlay.male.localPosition().x, lerp(-300, -118.5, m), 1e-3) << w.now;
    EXPECT_NEAR(overlay.female.localPosition().x, lerp(300, 118, m), 1e-3) << w.now;
    EXPECT_NEAR(overlay.heart.localScale().x, lerp(0.5, 0.8, r), 1e-5) << w.now;
    EXPECT_NEAR(overlay.heart.localScale().z, lerp(0.5, 0.8, r), 1e-5) << w.now;
    EXPECT_NEAR(overlay.heart.localPosition().y, lerp(0, 90, r), 1e-3) << w.now;
  };
  // The same samples are taken in the second pass, 3 s later. Its 0.25 sample lies in the leading
  // pause and would still show the end values if a restart did not put the targets back.
  for (double loop : {0.0, 3.0}) {
    for (double t : {0.25, 1.0, 1.75, 2.75}) {
      w.runTo(loop + t);
      expectAt(t);
    }
  }
}

TEST(TutorialSequences, OverlayFadesOutAndHidesWhileItsLoopRunsOn) {
  World w;
  TutorialOverlay overlay(w.engine);
  overlay.create(w.seq, 0.5, 1.0, 0.5);
  w.runTo(3.25);
  EXPECT_EQ(overlay.male.localPosition().x, -300);  // the second loop restarted from the start values
  overlay.disable(w.seq, 0.5);
  w.runTo(3.5);
  // Half of the 0.5 s fade has run, so the alpha is 1 - 0.75 = 0.25.
  EXPECT_NEAR(overlay.canvas.value, 1 - outQuad(0.5), 1e-4);
  EXPECT_TRUE(overlay.root->activeSelf());
  // The fade ends at 3.25 + 0.5 = 3.75, so by 3.8 its completion has hidden the root.
  w.runTo(3.8);
  EXPECT_EQ(overlay.canvas.value, 0);
  EXPECT_FALSE(overlay.root->activeSelf());
  EXPECT_TRUE(overlay.animation.active());
  w.runTo(4.0);
  // 4.0 s is 1.0 s into the second pass and so half-way through the slide. The animation still
  // moves children of a root that is no longer active.
  EXPECT_NEAR(overlay.male.localPosition().x, lerp(-300, -118.5, outQuad(0.5)), 1e-3);
}

// ---- the hand hint: a hand swings left and right along a slider ----------------------------------

struct HandHint {
  GameObject* root;
  Transform& hand;
  Color handColor{1, 1, 1, 1};
  Color sliderColor{1, 1, 1, 1};

  explicit HandHint(Engine& e) : root(e.createObject("HandTutorial")), hand(e.createObject("Hand", &root->transform())->transform()) {
    hand.setLocalPosition({60, -400, 0});
  }
  // Captures the colour by reference, so c must outlive the tweens; the callers here pass members
  // of the hint itself.
  ColorProperty colorOf(Color& c) { return {root, nullptr, [&c] { return c; }, [&c](const Color& v) { c = v; }}; }

  // Turns run 0 to 0.5 and 1.2 to 1.7, moves 0.2 to 1.2 and 1.55 to 2.55. The second turn is
  // appended after the first insert has stretched the sequence to 1.2, so swapping those two lines
  // would start it at 0.5.
  Sequence enable(Sequencer& s) {
    Vector2Property anchored = localXYOf(hand);
    Sequence seq = s.sequence();
    seq.append(s.rotate(hand, {0, 0, -35}, 0.5).setEase(TweenEaseType::InOutQuad));
    seq.insert(0.2, s.anchorPosX(anchored, -120, 1.0).setEase(TweenEaseType::InSine));
    seq.append(s.rotate(hand, {0, 0, 35}, 0.5).setEase(TweenEaseType::InOutQuad));
    seq.insert(1.55, s.anchorPosX(anchored, 120, 1.0).setEase(TweenEaseType::InSine));
    seq.setLoops(kEndless, LoopType::Restart);
    return seq;
  }

  // Both fades have the same length and the hand's is started first, so hiding the root from the
  // slider's completion leaves no visible hand behind.
  void disable(Sequencer& s) {
    s.fade(alphaOf(colorOf(handColor)), 0, 0.25);
    s.fade(alphaOf(colorOf(sliderColor)), 0, 0.25).onComplete([this] { root->setActive(false); });
  }
};

// Brings an angle reported in 0 to 360 into the signed form used by the expectations: 325 becomes
// -35.
float signedZ(const Transform& t) {
  float z = t.localEulerAngles().z;
  return z > 180 ? z - 360 : z;
}

TEST(TutorialSequences, HandSwingsOnItsTimelineAndRestartsEachLoop) {
  World w;
  HandHint hint(w.engine);
  Sequence seq = hint.enable(w.seq);
  EXPECT_NEAR(seq.duration(), 2.55, 1e-12);  // the second turn starts at 1.2, where the first move ends

  auto expectAt = [&](double t) {
    double z = 0;
    // Samples from 0.5 to 1.2 and after 1.7 check that the hand holds its angle between and after
    // the turns.
    if (t <= 0.5) z = -35 * inOutQuad(t / 0.5);
    else if (t < 1.2) z = -35;
    else if (t <= 1.7) z = lerp(-35, 35, inOutQuad((t - 1.2) / 0.5));
    else z = 35;
    double x = 60;  // the start value, also in a restarted loop before the first move begins
    // Later lines override earlier ones, so the order of the two conditions matters. At 1.45 the
    // first fraction is clamped to 1 and x rests at -120; at 1.6 the second line takes over with a
    // fraction of 0.05.
    if (t >= 0.2) x = lerp(60, -120, inSine(std::min(1.0, (t - 0.2) / 1.0)));
    if (t >= 1.55) x = lerp(-120, 120, inSine(std::min(1.0, (t - 1.55) / 1.0)));
    EXPECT_NEAR(signedZ(hint.hand), z, 0.02) << "at " << w.now;
    EXPECT_NEAR(hint.hand.localPosition().x, x, 1e-3) << "at " << w.now;
    EXPECT_EQ(hint.hand.localPosition().y, -400);  // an x tween leaves y alone
  };
  // The second offset equals the duration of one pass. Its 0.1 sample comes before the first move
  // at 0.2, so it shows whether the restart itself has returned x to 60.
  for (double loop : {0.0, 2.55}) {
    for (double t : {0.1, 0.25, 0.9, 1.45, 1.6, 2.0, 2.5}) {
      w.runTo(loop + t);
      expectAt(t);
    }
  }
}

TEST(TutorialSequences, HandHintFadesAndHidesWithTheSequenceStillRunning) {
  World w;
  HandHint hint(w.engine);
  Sequence seq = hint.enable(w.seq);
  w.runTo(1.0);
  hint.disable(w.seq);
  // The fades started at 1.0 end at 1.25, so 1.1 falls inside them and 1.3 after them.
  w.runTo(1.1);
  EXPECT_GT(hint.sliderColor.a, 0);
  EXPECT_EQ(hint.sliderColor.r, 1);  // a fade touches only the alpha
  w.runTo(1.3);
  EXPECT_EQ(hint.handColor.a, 0);
  EXPECT_EQ(hint.sliderColor.a, 0);
  EXPECT_FALSE(hint.root->activeSelf());
  EXPECT_TRUE(seq.active());
}

// ---- building a timeline ---------------------------------------------------------------------------

struct Recorder {
  World& w;
  std::vector<std::pair<std::string, double>> events;
  // The returned closure keeps its own copy of the label but a pointer to the recorder, which must
  // therefore outlive the sequence. It logs the scaled engine time of the frame that fired it.
  std::function<void()> note(std::string what) {
    return [this, what] { events.push_back({what, w.engine.time().time}); };
  }
};

TEST(Sequences, AppendJoinInsertAndPausesLayOutTheTimeline) {
  World w;
  GameObject* o = w.engine.createObject("o");
  Recorder r{w, {}};
  float a = 0, b = 0, c = 0, d = 0;
  auto prop = [&](float& v) { return FloatProperty{o, nullptr, [&v] { return v; }, [&v](const float& x) { v = x; }}; };
  Sequence s = w.seq.sequence();
  s.append(w.seq.to(prop(a), 1, 1.0).onComplete(r.note("a")));     // 0 … 1
  s.join(w.seq.to(prop(b), 1, 0.5).onComplete(r.note("b")));       // 0 … 0.5
  s.appendCallback(r.note("end of a"));                              // 1
  s.insert(0.25, w.seq.to(prop(c), 1, 2.0).onComplete(r.note("c")));  // 0.25 … 2.25
  s.join(w.seq.to(prop(d), 1, 0.5).onComplete(r.note("d")));       // with c: 0.25 … 0.75
  // The end is 2.25, set by c, not the end of a at 1. The pause is therefore added there and
  // closes at 2.75.
  s.appendInterval(0.5);                                             // 2.75
  s.appendCallback(r.note("closing"));
  s.prependInterval(1.0);                                            // everything one second later
  // Added after the leading pause, so 0.5 is already its final time. Made before prependInterval,
  // it would have moved on to 1.5 with the rest.
  s.insertCallback(0.5, r.note("early"));
  s.onComplete(r.note("sequence"));
  EXPECT_DOUBLE_EQ(s.duration(), 3.75);

  w.runTo(0.9);
  EXPECT_EQ(a + b + c + d, 0.0f);  // nothing before the leading pause is over
  w.runTo(1.1);
  EXPECT_GT(a, 0.0f);
  EXPECT_GT(b, 0.0f);
  EXPECT_EQ(c, 0.0f);
  w.runTo(5);
  const std::vector<std::pair<std::string, double>> want = {
      {"early", 0.5}, {"b", 1.5}, {"d", 1.75}, {"a", 2}, {"end of a", 2}, {"c", 3.25}, {"closing", 3.75}, {"sequence", 3.75}};
  ASSERT_EQ(r.events.size(), want.size());
  // Order is checked exactly, times only to within one frame, because a callback fires in the step
  // that reaches its moment. The two events at 2 s also fix that a tween's completion comes before
  // a callback placed at its end.
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.events[i].first, want[i].first);
    EXPECT_NEAR(r.events[i].second, want[i].second, kFrame + 1e-9) << want[i].first;
  }
  EXPECT_FALSE(s.active());
  EXPECT_EQ(w.seq.size(), 0u);
}

TEST(Sequences, LoopsRestartOrTurnRoundAndCallbacksFireEachPass) {
  struct Case {
    int loops;
    LoopType type;
    float end;
    int closingCalls;  // the callback at the end: once per forward pass, and once per pass back
    int openingCalls;
  };
  // Three yoyo passes run forward, back, forward. The closing callback fires at the end of passes
  // 1 and 3, the opening one at the start of pass 1 and the end of pass 2: two calls each, since
  // turning round does not fire the callback at the turning point again.
  const Case cases[] = {{3, LoopType::Restart, 10, 3, 3}, {2, LoopType::Yoyo, 0, 1, 2}, {3, LoopType::Yoyo, 10, 2, 2}};
  for (const Case& c : cases) {
    World w;
    Transform& t = w.engine.createObject("o")->transform();
    int closing = 0, opening = 0, done = 0;
    Sequence s = w.seq.sequence();
    s.appendCallback([&] { ++opening; });
    s.append(w.seq.moveLocalX(t, 10, 1.0).setEase(TweenEaseType::Linear));
    s.appendCallback([&] { ++closing; });
    s.setLoops(c.loops, c.type).onComplete([&] { ++done; });
    w.runTo(1.25);
    // A quarter into the second pass: a restart has reached 2.5, a yoyo has come back from 10 to
    // 7.5.
    EXPECT_NEAR(t.localPosition().x, c.type == LoopType::Yoyo ? 7.5f : 2.5f, 1e-3);
    w.runTo(10);
    EXPECT_EQ(t.localPosition().x, c.end) << c.loops;
    EXPECT_EQ(closing, c.closingCalls) << c.loops;
    EXPECT_EQ(opening, c.openingCalls) << c.loops;
    EXPECT_EQ(done, 1);
  }
}

TEST(Sequences, ANestedSequenceRestartsWithItsParent) {
  World w;
  Transform& t = w.engine.createObject("o")->transform();
  int innerEnds = 0;
  Sequence inner = w.seq.sequence();
  inner.append(w.seq.moveLocalX(t, 10, 1.0).setEase(TweenEaseType::Linear)).appendCallback([&] { ++innerEnds; });
  Sequence outer = w.seq.sequence().appendInterval(0.5).append(inner).setLoops(2);
  EXPECT_DOUBLE_EQ(outer.duration(), 1.5);
  EXPECT_EQ(w.seq.size(), 1u);  // the inner one plays only as part of the outer
  // 1.0 s is 0.5 s into the inner sequence, after the outer pause, which puts the linear move at
  // 5.
  w.runTo(1.0);
  EXPECT_NEAR(t.localPosition().x, 5, 1e-3);
  w.runTo(1.7);
  EXPECT_EQ(t.localPosition().x, 0);  // second loop, still in the pause: back at the start
  EXPECT_EQ(innerEnds, 1);
  w.runTo(3.5);
  EXPECT_EQ(t.localPosition().x, 10);
  EXPECT_EQ(innerEnds, 2);
  EXPECT_FALSE(inner.active());
}

TEST(Sequences, ATweenPlacedInASequencePlaysOnlyThere) {
  World w;
  Transform& t = w.engine.createObject("o")->transform();
  Tween move = w.seq.moveLocalX(t, 10, 1.0);
  Sequence s = w.seq.sequence().appendInterval(1.0).append(move);
  w.runTo(0.5);
  EXPECT_EQ(t.localPosition().x, 0);  // waits for its place at 1 s
  EXPECT_EQ(w.seq.size(), 1u);
  EXPECT_TRUE(move.active());
  // The handle still reports active, but the tween now belongs to the sequence, so the kill has no
  // effect and the move is half-way at 1.5.
  move.kill();  // only the sequence can end it
  w.runTo(1.5);
  EXPECT_NEAR(t.localPosition().x, 10 * outQuad(0.5), 1e-3);

  // Once playing, neither a tween nor a sequence can be placed or rebuilt.
  Tween late = w.seq.moveLocalY(t, 5, 1.0);
  // One more stretch of frames is enough for late to be playing, and append then leaves other
  // empty. The same rule keeps s at 2 s although a 10 s pause is asked for.
  w.runTo(1.6);
  Sequence other = w.seq.sequence().append(late);
  EXPECT_DOUBLE_EQ(other.duration(), 0.0);
  s.appendInterval(10);
  EXPECT_DOUBLE_EQ(s.duration(), 2.0);
}

// ---- kill, complete, destruction ---------------------------------------------------------------------

TEST(Sequences, KillByIdLeavesTheValueAndIsSilent) {
  World w;
  GameObject* label = w.engine.createObject("TapToPlay");
  Alpha alpha;
  int completions = 0;
  // The tap hint: alpha swings to 0.5 and back, endlessly, under the label's name.
  w.seq.fade(alpha.property(label), 0.5f, 0.35)
      .setLoops(kEndless, LoopType::Yoyo)
      .setId(label->name())
      .onComplete([&] { ++completions; });
  w.runTo(0.5);  // on the way back
  // 0.5 s is 0.15 s into the way back. A pass back runs the curve in reverse, so the fraction is 1
  // - 0.15 / 0.35 = 0.571 and the alpha about 0.59.
  EXPECT_NEAR(alpha.value, lerp(1, 0.5, outQuad(1 - 0.15 / 0.35)), 1e-4);
  EXPECT_TRUE(w.seq.isPlaying("TapToPlay"));
  EXPECT_EQ(w.seq.kill("TapToPlay"), 1);
  float stopped = alpha.value;
  w.runTo(1.0);
  EXPECT_EQ(alpha.value, stopped);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(w.seq.isPlaying("TapToPlay"));
  EXPECT_EQ(w.seq.kill("TapToPlay"), 0);
}

TEST(Sequences, CompletingJumpsToTheEndFiringWhatItPasses) {
  World w;
  Transform& t = w.engine.createObject("o")->transform();
  std::vector<std::string> calls;
  Sequence s = w.seq.sequence();
  s.append(w.seq.moveLocalX(t, 10, 1.0)).appendCallback([&] { calls.push_back("middle"); });
  s.append(w.seq.moveLocalY(t, 5, 1.0)).setId("intro").onComplete([&] { calls.push_back("done"); });
  w.runTo(0.3);
  // With true as the second argument the kill completes instead of stopping: the second move, not
  // yet begun at 0.3 s, also lands on its end, and the callbacks passed on the way fire in
  // timeline order.
  EXPECT_EQ(w.seq.kill("intro", true), 1);
  EXPECT_EQ(t.localPosition(), (Vector3{10, 5, 0}));
  EXPECT_EQ(calls, (std::vector<std::string>{"middle", "done"}));
  w.runTo(1.0);
  EXPECT_EQ(calls.size(), 2u);

  // An endless yoyo completes at the end of the pass it is in: here the way back, so the start.
  Tween swing = w.seq.moveLocalZ(t, 4, 1.0).setLoops(kEndless, LoopType::Yoyo).setEase(TweenEaseType::Linear);
  // The swing began at 1.0, so at 2.5 it is in its second pass, heading back to 0.
  w.runTo(2.5);
  swing.complete();
  EXPECT_EQ(t.localPosition().z, 0);
  EXPECT_FALSE(swing.active());
}

TEST(Sequences, DestroyedTargetsEndQuietlyAlsoDuringTheDelay) {
  World w;
  GameObject* a = w.engine.createObject("a");
  GameObject* b = w.engine.createObject("b");
  GameObject* panel = w.engine.createObject("panel");
  int completions = 0, calls = 0;
  Sequence both = w.seq.sequence();
  // Two targets in one sequence: losing a must not end it while b can still be moved.
  both.append(w.seq.moveLocalX(a->transform(), 5, 1.0)).join(w.seq.moveLocalX(b->transform(), 5, 1.0));
  both.onComplete([&] { ++completions; });
  Tween waiting = w.seq.moveLocalY(a->transform(), 5, 1.0).setDelay(2.0).onComplete([&] { ++completions; });
  // A delayed call has no target of its own; linkTo ties its life to the panel, so destroying the
  // panel drops the call before it is due at 1.0.
  Tween call = w.seq.delayedCall(1.0, [&] { ++calls; }).linkTo(*panel);
  w.runTo(0.5);
  w.engine.destroy(a);
  w.engine.destroy(panel);
  w.runTo(0.6);
  EXPECT_TRUE(both.active());  // b still moves
  EXPECT_FALSE(waiting.active());
  EXPECT_FALSE(call.active());
  w.engine.destroy(b);
  w.runTo(3.0);
  EXPECT_FALSE(both.active());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(w.seq.size(), 0u);
}

TEST(Sequences, ACallbackMayKillItsOwnSequenceAndStartOthers) {
  World w;
  Transform& t = w.engine.createObject("o")->transform();
  std::vector<Tween> made;
  Sequence s = w.seq.sequence().setId("self");
  s.append(w.seq.moveLocalX(t, 10, 1.0).setEase(TweenEaseType::Linear));
  // The callback changes the sequencer while it is being stepped: it ends the sequence that is
  // running and adds 50 tweens, enough to make a container that is walked at that moment grow.
  s.insertCallback(0.5, [&] {
    w.seq.kill("self");
    for (int i = 0; i < 50; ++i) made.push_back(w.seq.moveLocalY(t, 1, 0.2));
  });
  w.runTo(0.5);
  // The kill lands when the step that fired it ends: x stays where that step left it.
  EXPECT_FALSE(s.active());
  EXPECT_NEAR(t.localPosition().x, 5, 1e-3);
  w.runTo(1.0);
  EXPECT_NEAR(t.localPosition().x, 5, 1e-3);
  EXPECT_EQ(t.localPosition().y, 1);
  EXPECT_FALSE(made.back().active());
}

// ---- time ---------------------------------------------------------------------------------------------

TEST(Sequences, RealTimeDelayedCallIgnoresATimeScaleOfZero) {
  World w;
  std::vector<double> realFired, scaledFired;
  w.seq.delayedCall(1.5, [&] { realFired.push_back(w.engine.time().unscaledTime); }).setRealTime();
  w.seq.delayedCall(1.5, [&] { scaledFired.push_back(w.engine.time().unscaledTime); });
  // Set after both calls are made, so neither has run yet. From here only unscaled time moves on,
  // and runTo keeps counting it.
  w.engine.time().setTimeScale(0);
  w.runTo(1.45);
  EXPECT_TRUE(realFired.empty());
  w.runTo(3.0);
  ASSERT_EQ(realFired.size(), 1u);
  EXPECT_NEAR(realFired[0], 1.5, kFrame + 1e-9);
  EXPECT_TRUE(scaledFired.empty());
  w.engine.time().setTimeScale(1);
  // Scaled time has run for 1.6 s since the scale went back to 1, enough for the 1.5 s call that
  // had made no progress until then.
  w.runTo(4.6);
  EXPECT_EQ(scaledFired.size(), 1u);
}

// Resets an alpha with a zero-length fade in Update; LateUpdate of the same frame sees it applied.
struct Resetter : Component {
  Alpha alpha;
  // A negative value means not yet seen, as the alpha here stays between 0 and 1. Only the first
  // LateUpdate is recorded, so a fade applied a frame late would leave 1 here.
  float seenInLate = -1;
  bool pending = true;
  void Update() override {
    if (!pending) return;
    pending = false;
    sequencer(engine()).fade(alpha.property(&gameObject()), 0, 0);
  }
  void LateUpdate() override {
    if (seenInLate < 0) seenInLate = alpha.value;
  }
};

TEST(Sequences, MadeDuringAFrameStartsInThatFramesTweenPhase) {
  World w;
  auto* r = w.engine.createObject("panel")->addComponent<Resetter>();
  w.engine.step(kFrame);
  EXPECT_EQ(r->seenInLate, 0);

  // A tween made during a frame counts time from the next frame on, like one made between frames.
  Transform& t = w.engine.createObject("o")->transform();
  w.seq.moveLocalX(t, 10, 0.1).setEase(TweenEaseType::Linear);
  w.engine.step(0.05);
  EXPECT_NEAR(t.localPosition().x, 5, 1e-4);
}

}  // namespace
