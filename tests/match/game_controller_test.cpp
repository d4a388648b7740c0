/*
 * Plays matches through taps and a virtual clock, then checks what a player would see and hear:
 * pieces, markers, message, capture panels, sounds and the end dialog. A typical test deals a
 * board with StartMatch, makes moves with Play or TapGrid, and moves time on with app.Advance,
 * because the turn switch, captures and effects are settled by delays on that clock. Play already
 * waits past the turn switch, so tests that look inside the wait tap the two points themselves.
 * Expectations read both the rules state behind gc and the nodes drawn for it, so the two have to
 * agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "match/dialog_ended_local.h"
#include "match/match_dump.h"
#include "match/match_words.h"
#include "match_fixture.h"
#include "platform/localization.h"
#include "rules/move_rules.h"

namespace match::test {

namespace {

using rules::ChessType;
using rules::Point;
using rules::Side;

// Red's cannon takes the horse behind the black cannon, then the king along the back rank.
const std::vector<MoveStep> kRedTakesKing = {
    {{1, 2}, {1, 9}},
    {{2, 9}, {4, 7}},
    {{1, 9}, {4, 9}},
};

// Compares whole strings and counts repeats, so a sound played twice in the recorded list gives 2.
int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

// ---- Openings ---------------------------------------------------------------------------

TEST_F(MatchTest, HiddenOpeningHasKingsUpAndTheOthersDownOnStartPoints) {
    StartMatch(/*chineseChess=*/false, 11);
    int faceDown = 0, onOwnKindPoint = 0;
    // k walks the start points: 0 to 15 belong to red, 16 to 31 to black, and the last one of each
    // side (15 and 31) is the king's.
    for (int k = 0; k < rules::kChessCount; ++k) {
        // Looks up whichever piece was dealt onto point k, which in this variant is usually not
        // the piece whose home it is.
        const rules::Chess* c = At(rules::GetChessBeginGrid(k));
        ASSERT_NE(c, nullptr) << "start index " << k;
        // beforeType depends on the point and not on the piece: a chariot dealt onto a horse point
        // has the horse here until it turns up.
        EXPECT_EQ(c->beforeType, rules::BeforeTypeOf(k)) << k;
        EXPECT_EQ(c->owner, k < 16 ? Side::Red : Side::Black) << k;
        if (c->type == ChessType::King) {
            EXPECT_TRUE(c->faceUp);
            // Kings may stand only on points 15 and 31, as 31 % 16 is also 15.
            EXPECT_EQ(k % 16, 15);
        } else {
            EXPECT_FALSE(c->faceUp) << k;
            ++faceDown;
        }
        // originalIndex is the piece's own start index, so equality means the shuffle left it at
        // home.
        if (c->originalIndex == k) ++onOwnKindPoint;
        // The drawn node must match the rules state: the real face when up, otherwise a back that
        // gives away the owner alone.
        EXPECT_EQ(gc->ChessNode(gc->Board().ChessIdAt(rules::GetChessBeginGrid(k)))->spriteName,
                  c->faceUp ? ChessController::FaceSpriteName(*c)
                            : ChessController::BackSpriteName(c->owner));
    }
    // 32 pieces less the two kings.
    EXPECT_EQ(faceDown, 30);
    EXPECT_EQ(onOwnKindPoint, 2);  // the shuffle moves every piece but the kings
    EXPECT_EQ(Message(), "Player Red");
    EXPECT_EQ(gc->lblMessage->color, (platform::Color{1, 0, 0, 1}));
}

// Without a shuffle, kind, point and original index coincide for all 32 pieces, so the seed has no
// influence on what is checked here.
TEST_F(MatchTest, StandardOpeningHasEveryPieceUpOnItsOwnPoint) {
    StartMatch(/*chineseChess=*/true);
    for (int k = 0; k < rules::kChessCount; ++k) {
        const rules::Chess* c = At(rules::GetChessBeginGrid(k));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->faceUp);
        EXPECT_EQ(c->type, rules::BeforeTypeOf(k));
        EXPECT_EQ(c->originalIndex, k);
    }
}

TEST_F(MatchTest, SameSeedSameOpeningOtherSeedOther) {
    auto opening = [&](std::uint64_t seed) {
        // Reseeding inside the lambda makes every deal start from the beginning of its sequence;
        // otherwise the second deal with seed 5 would carry on from where the first one stopped.
        SetVariant(false, seed);
        rules::MatchState s;
        // The returned start order is what gets compared, so the board itself can be thrown away.
        return rules::InitBoard(s.board, services::Random());
    };
    EXPECT_EQ(opening(5), opening(5));
    EXPECT_NE(opening(5), opening(6));
}

// ---- Selection --------------------------------------------------------------------------

TEST_F(MatchTest, SelectingShowsTheRulesDestinationsWithCaptureMarkersDimmed) {
    StartMatch(true);
    TapGrid({1, 2});  // red cannon
    // The expected points come from the rules code, so the test checks that the page shows what
    // the rules allow without listing the moves again.
    const rules::MoveTargets t =
        rules::MoveTargetsOf(gc->Board(), Side::Red, gc->Board().ChessIdAt({1, 2}));
    // VisibleMarkers scans column by column, so the rules' list is sorted by x and then y before
    // the two vectors are compared.
    std::vector<Point> expected = t.destinations;
    std::sort(expected.begin(), expected.end(),
              [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    EXPECT_EQ(VisibleMarkers(), expected);
    // From (1, 2) the cannon jumps the black cannon on (1, 7) and lands on (1, 9).
    EXPECT_FLOAT_EQ(gc->PointMarker(1, 9)->opacity, 0.8f);  // the horse: a capture
    // An empty point on the same file, so its marker keeps full opacity.
    EXPECT_FLOAT_EQ(gc->PointMarker(1, 5)->opacity, 1.f);
    EXPECT_EQ(gc->chessSelectedBg->position, GameController::GridPosition({1, 2}));
}

TEST_F(MatchTest, ReselectingAndSwitchingSelection) {
    StartMatch(true);
    TapGrid({1, 2});
    const auto cannonMarkers = VisibleMarkers();
    TapGrid({1, 2});
    // A second tap on the selected piece keeps it selected; it does not act as a toggle.
    EXPECT_EQ(VisibleMarkers(), cannonMarkers);
    TapGrid({0, 0});  // red chariot: (0, 1) and (0, 2)
    // The chariot is shut in by its own horse on (1, 0) and its own soldier on (0, 3), which
    // leaves two points.
    EXPECT_EQ(VisibleMarkers(), (std::vector<Point>{{0, 1}, {0, 2}}));
    // Markers are reused between selections, so the dimming that the cannon's capture left on (1,
    // 9) has to be undone even while that marker is hidden.
    EXPECT_FLOAT_EQ(gc->PointMarker(1, 9)->opacity, 1.f);
    EXPECT_EQ(gc->chessSelectedBg->position, GameController::GridPosition({0, 0}));
}

TEST_F(MatchTest, TapsThatChangeNothing) {
    StartMatch(true);
    const nlohmann::json before = DumpMatch(gc);
    // Each case is a series of taps that must leave the match as it was. In the last one the
    // chariot is selected properly, but (0, 5) lies behind its own soldier.
    struct Case {
        const char* what;
        std::vector<Point> taps;
    } cases[] = {
        {"opponent's piece", {{0, 9}}},
        {"empty point", {{4, 4}}},
        {"point that is no destination", {{0, 0}, {0, 5}}},
    };
    for (const Case& c : cases) {
        for (Point p : c.taps) TapGrid(p);
        // Long enough for a wrongly accepted move to pass the turn and show up in the dump.
        app.Advance(0.5);
        nlohmann::json now = DumpMatch(gc);
        now["markers"] = before["markers"];  // a selection may show markers
        EXPECT_EQ(now, before) << c.what;
        // The cases share one match, so the selection is cleared by hand; otherwise a piece picked
        // in one case would turn the next case's tap into a move.
        gc->disableAllPointAndBg();
        gc->currentChess = rules::kNoChess;
    }
}

// ---- Moves and the turn -----------------------------------------------------------------

TEST_F(MatchTest, MoveWaitsBeforeTheTurnPassesAndIgnoresTapsMeanwhile) {
    StartMatch(true);
    TapGrid({0, 3});
    TapGrid({0, 4});  // red soldier forward
    // The board changes at the tap itself; only the turn switch is delayed.
    EXPECT_EQ(At({0, 4})->type, ChessType::Soldier);
    EXPECT_FALSE(gc->isPlaying);
    EXPECT_EQ(Message(), "Player Red");
    EXPECT_TRUE(VisibleMarkers().empty());

    // During the wait neither side can select or move.
    TapGrid({0, 6});
    // Red's own soldier, still red's turn by the message, yet it cannot be picked while isPlaying
    // is false.
    TapGrid({2, 3});
    EXPECT_TRUE(VisibleMarkers().empty());
    app.Advance(0.3);
    EXPECT_EQ(Message(), "Player Red");
    // 0.3 + 0.15 = 0.45 s, just past the 0.4 s wait.
    app.Advance(0.15);
    EXPECT_EQ(Message(), "Player Black");
    EXPECT_EQ(gc->lblMessage->color, (platform::Color{0, 0, 0, 1}));
    EXPECT_TRUE(gc->isPlaying);
    EXPECT_EQ(gc->match.currentPlayer, Side::Black);

    TapGrid({2, 3});  // red is not to move any more
    EXPECT_TRUE(VisibleMarkers().empty());
    Play({{0, 6}, {0, 5}});
    EXPECT_EQ(Message(), "Player Red");
    // One whoosh for red's move and one for black's: the refused taps in between made no sound.
    EXPECT_EQ(Count(Audio().OneShots(), "audio/Fast whoosh3"), 2);
}

TEST_F(MatchTest, LastPositionMarkerShowsHowThePieceStood) {
    StartMatch(false, 3);
    // A face-down piece leaves a half-transparent back image.
    Play({{0, 3}, {0, 4}});
    // The marker belongs to the point the piece left, not to the one it reached.
    platform::Sprite* m = gc->LastPositionMarker(0, 3);
    EXPECT_TRUE(m->ActiveSelf());
    EXPECT_EQ(m->spriteName, "chess_back_r");
    // A back image is drawn at 45 and the plain marker further down at 30, so the size has to be
    // set again whenever the style changes.
    EXPECT_EQ(m->size, (platform::Vec2{45, 45}));
    EXPECT_FLOAT_EQ(m->opacity, 0.5f);
    EXPECT_FLOAT_EQ(m->rotation, 0.f);

    // Black's marker is turned for the top player; the previous one is gone.
    Play({{4, 9}, {4, 8}});  // the face-up king
    // Only the latest move is marked, so black's move hides red's marker.
    EXPECT_FALSE(gc->LastPositionMarker(0, 3)->ActiveSelf());
    m = gc->LastPositionMarker(4, 9);
    EXPECT_TRUE(m->ActiveSelf());
    EXPECT_EQ(m->spriteName, "chess_empty");
    EXPECT_EQ(m->size, (platform::Vec2{30, 30}));
    EXPECT_EQ(m->color, (platform::Color{0.6f, 0.6f, 0.6f, 1}));
    // In a local match black sits at the top, so images meant for that player are turned half
    // round.
    EXPECT_FLOAT_EQ(m->rotation, -180.f);
}

TEST_F(MatchTest, FaceDownPieceMovesAsItsPointAndTurnsUpAfterItsFirstMove) {
    StartMatch(false, 21);
    // The id is taken before the move, because it stays with the piece while the point it stands
    // on changes.
    const rules::ChessId id = gc->Board().ChessIdAt({1, 0});  // on a horse point
    ASSERT_FALSE(gc->Board().GetChess(id).faceUp);
    TapGrid({1, 0});
    std::vector<Point> markers = VisibleMarkers();
    // The third horse move, to (3, 1), is blocked by the piece on (2, 0), so two markers remain.
    EXPECT_EQ(markers, (std::vector<Point>{{0, 2}, {2, 2}}));  // a horse's, whatever it is
    TapGrid({2, 2});
    const rules::Chess& c = gc->Board().GetChess(id);
    EXPECT_TRUE(c.faceUp);
    // The node has to be redrawn along with the rules state, or the piece would count as face up
    // and still show its back.
    EXPECT_EQ(gc->ChessNode(id)->spriteName, ChessController::FaceSpriteName(c));
    app.Advance(0.5);
    // The hint of that piece is gone and stays gone.
    if (c.originalIndex < 15) {
        // originalIndex names the real piece behind the back, so the hint that goes is that
        // piece's and not the one of the point it stood on. Both hint groups drop the same index.
        EXPECT_FALSE(gc->tips[0]->chess[c.originalIndex]->ActiveSelf());
        EXPECT_FALSE(gc->tips[1]->chess[c.originalIndex]->ActiveSelf());
    }
    // Each group holds 15 hints, one for each piece but the king; exactly one may go dark, leaving
    // 14.
    EXPECT_EQ(std::count_if(gc->tips[0]->chess.begin(), gc->tips[0]->chess.end(),
                            [](auto* s) { return s->ActiveSelf(); }),
              c.originalIndex < 15 ? 14 : 15);
}

TEST_F(MatchTest, CapturedPiecesShowInThePanelOfTheCapturerTintedWhenHidden) {
    StartMatch(false, 9);
    // Face-down pieces on cannon points move as cannons over the black and red cannons.
    const rules::ChessId blackVictim = gc->Board().ChessIdAt({1, 9});
    // Two plain taps instead of Play, because the checks below look at several moments inside the
    // 0.4 s wait.
    TapGrid({1, 2});
    TapGrid({1, 9});
    ChessEatenController& p1 = *gc->eatenPanels[0];
    // The panel's count goes up at once, while its picture is still hidden, so the two must not be
    // taken for the same signal.
    EXPECT_EQ(p1.Count, 1);
    EXPECT_FALSE(p1.Chess[0]->ActiveSelf());
    app.Advance(0.25);
    EXPECT_FALSE(p1.Chess[0]->ActiveSelf());
    EXPECT_TRUE(gc->ChessNode(blackVictim)->ActiveSelf());  // resolved after 0.4 s
    // Now 0.35 s after the move: the panel picture appears before the captured piece leaves the
    // board at 0.4 s, and for a moment both are visible.
    app.Advance(0.1);
    EXPECT_TRUE(p1.Chess[0]->ActiveSelf());
    app.Advance(0.1);
    EXPECT_FALSE(gc->ChessNode(blackVictim)->ActiveSelf());
    // In a local match the capturer gets to see the real kind of a piece taken face down; the tint
    // is what tells that it was hidden.
    EXPECT_EQ(p1.Chess[0]->spriteName,
              ChessController::FaceSpriteName(gc->Board().GetChess(blackVictim)));
    EXPECT_EQ(p1.Chess[0]->color, (platform::Color{0.5f, 0.75f, 1, 1}));
    EXPECT_EQ(Count(Audio().OneShots(), "audio/BouncingBall01"), 1);
    app.Advance(0.1);

    // Black's mirror case: from the cannon point (7, 7) over the red cannon point (7, 2) onto (7,
    // 0).
    TapGrid({7, 7});
    TapGrid({7, 0});
    app.Advance(0.5);
    ChessEatenController& p2 = *gc->eatenPanels[1];
    EXPECT_EQ(p2.Count, 1);
    EXPECT_TRUE(p2.Chess[0]->ActiveSelf());
    // The tint follows the owner of the captured piece: reddish for a red one, bluish for the
    // black one above.
    EXPECT_EQ(p2.Chess[0]->color, (platform::Color{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(p1.Count, 1);
}

// ---- Endings ----------------------------------------------------------------------------

// The turn and result words follow the player's language (their English is the game's
// fixed text), on the message label and on the result's ribbon alike.
TEST_F(MatchTest, TheTurnAndResultWordsFollowTheLanguage) {
    // The table is shared by the whole process and the fixture does not reset it, so this test has
    // to clear up after itself.
    platform::Localization& loc = platform::Localization::Shared();
    ASSERT_TRUE(
        loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n"
                          "local_player_red\t紅方\t红方\tQuân Đỏ\tPlayer Red\n"
                          "local_player_black\t黑方\t黑方\tQuân Đen\tPlayer Black\n"
                          "local_red_win\t紅方勝\t红方胜\tQuân Đỏ thắng\tPlayer Red Win\n"));
    ASSERT_TRUE(loc.SetCurrentLanguage("vi"));
    StartMatch(true);
    EXPECT_EQ(Message(), "Quân Đỏ");
    // Play waits 0.5 s, so the label already names the next player when it is read.
    Play(kRedTakesKing[0]);
    EXPECT_EQ(Message(), "Quân Đen");
    Play(kRedTakesKing[1]);
    TapGrid(kRedTakesKing[2].from);
    TapGrid(kRedTakesKing[2].to);
    app.Advance(0.45);
    ASSERT_TRUE(gc->isEnd);
    EXPECT_EQ(Message(), "Quân Đỏ thắng");
    EXPECT_EQ(gc->dialogEndedLocal->lblTitle->Text(), "Quân Đỏ thắng");
    ASSERT_TRUE(loc.SetCurrentLanguage("English"));
    EXPECT_EQ(match::WinWord(true), "Player Red Win");
    // A word the table lacks keeps its fixed English rather than showing its key.
    EXPECT_EQ(match::DrawWord(), "Draw");
    // A table with a header and no rows, loaded last so that these words do not stay behind for
    // the tests that follow.
    loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n");
}

TEST_F(MatchTest, RedTakesTheKingAndWinsWithoutPassingTheTurn) {
    StartMatch(true);
    // The cannon takes the horse on (1, 9), then black's elephant leaves (2, 9). That leaves only
    // the piece on (3, 9) between the cannon and the king on (4, 9), the single screen a cannon
    // needs.
    PlayAll({kRedTakesKing[0], kRedTakesKing[1]});
    TapGrid(kRedTakesKing[2].from);
    TapGrid(kRedTakesKing[2].to);
    // Taking the king ends the match after the same wait as a normal move, not at the tap.
    EXPECT_FALSE(gc->isEnd);
    app.Advance(0.45);
    EXPECT_TRUE(gc->isEnd);
    EXPECT_FALSE(gc->isPlaying);
    EXPECT_EQ(Message(), "Player Red Win");
    EXPECT_EQ(gc->lblMessage->color, (platform::Color{1, 0, 0, 1}));
    EXPECT_TRUE(gc->dialogEndedLocal->IsDisplaying());
    EXPECT_EQ(gc->dialogEndedLocal->ImgResult->spriteName, "char_win");
    // The winner stays the current player, as the end takes the place of the turn switch.
    EXPECT_EQ(gc->match.currentPlayer, Side::Red);
    EXPECT_EQ(Count(Audio().OneShots(), "audio/Win"), 1);
    // Leaves time for any late turn switch to overwrite the result.
    app.Advance(2);
    EXPECT_EQ(gc->match.currentPlayer, Side::Red);
    EXPECT_EQ(Message(), "Player Red Win");

    // An ended match takes no taps.
    const nlohmann::json ended = DumpMatch(gc);
    // This is red's own soldier and red is still the current player, so the tap is refused because
    // the match has ended and not because of the turn.
    TapGrid({0, 3});
    EXPECT_EQ(DumpMatch(gc), ended);
}

TEST_F(MatchTest, CheckPlaysTheEffectTurnedTowardTheTopPlayerThenTheSound) {
    StartMatch(true);
    // Red's cannon steps up to the empty fifth rank; black's edge soldier makes a move that has no
    // bearing on the check.
    PlayAll({{{1, 2}, {1, 4}}, {{8, 6}, {8, 5}}});
    TapGrid({1, 4});
    TapGrid({4, 4});  // the cannon attacks the king over the black soldier
    // The effect is turned as soon as the move is made, well before it becomes visible.
    EXPECT_FLOAT_EQ(gc->kingKilledEffect->rotation, -180.f);
    app.Advance(0.45);
    EXPECT_FALSE(gc->kingKilledEffect->ActiveSelf());
    // 0.55 s after the move. The effect starts only once the turn has passed, and the sound
    // follows it by 0.85 s at the latest.
    app.Advance(0.1);
    EXPECT_TRUE(gc->kingKilledEffect->ActiveSelf());
    EXPECT_EQ(Count(Audio().OneShots(), "audio/KingDead"), 0);
    app.Advance(0.3);
    EXPECT_EQ(Count(Audio().OneShots(), "audio/KingDead"), 1);
    app.Advance(1.5);
    EXPECT_FALSE(gc->kingKilledEffect->ActiveSelf());
    // Slot 0 is red's: giving check once counts as one chase of the king.
    EXPECT_EQ(gc->match.limits.kingChaseCount[0], 1);
}

TEST_F(MatchTest, FortyMovesWithoutCaptureDraw) {
    StartMatch(true);
    // Each side takes a horse out and back, so four moves restore the position and the cycle can
    // be repeated without a capture.
    const std::vector<MoveStep> cycle = {
        {{1, 0}, {2, 2}}, {{1, 9}, {2, 7}}, {{2, 2}, {1, 0}}, {{2, 7}, {1, 9}}};
    for (int i = 0; i < 39; ++i) Play(cycle[i % 4]);
    EXPECT_FALSE(gc->isEnd);
    // The counter goes up with the moves of both sides, so forty means twenty each.
    EXPECT_EQ(gc->match.limits.noEatCount, 39);
    // 39 % 4 is 3, black's horse going home. It is tapped by hand to see the state before any time
    // passes.
    TapGrid(cycle[39 % 4].from);
    TapGrid(cycle[39 % 4].to);
    // A draw by count ends the match at the tap, unlike a captured king, which waits for the
    // delay.
    EXPECT_TRUE(gc->isEnd);
    EXPECT_EQ(Message(), "Draw");
    app.Advance(0.05);  // the dialog's entrance starts on its first frame
    EXPECT_TRUE(gc->dialogEndedLocal->IsDisplaying());
    EXPECT_EQ(gc->dialogEndedLocal->ImgResult->spriteName, "char_draw");
    app.Advance(1);
    EXPECT_EQ(gc->match.currentPlayer, Side::Black);  // the turn did not pass
    const auto shots = Audio().OneShots();
    EXPECT_EQ(Count(shots, "audio/Glitter Sound2"), 1);
    EXPECT_EQ(Count(shots, "audio/Lose"), 1);
}

// Red keeps chasing the black horse with cannon moves while black moves the horse.
TEST_F(MatchTest, ChasingOnePiecePastTheLimitLoses) {
    StartMatch(true);
    const std::vector<MoveStep> red = {{{7, 2}, {7, 1}}, {{7, 1}, {7, 2}}};
    const std::vector<MoveStep> black = {{{7, 9}, {6, 7}}, {{6, 7}, {7, 9}}};
    for (int i = 0; i < 7; ++i) {
        Play(red[i % 2]);
        ASSERT_FALSE(gc->isEnd) << "red chasing move " << i + 1;
        // Red's count grows by one with each of its moves, from 1 to 7, and black's replies do not
        // reset it.
        EXPECT_EQ(gc->match.limits.pieceChaseCount[0], i == 0 ? 1 : i + 1);
        Play(black[i % 2]);
    }
    // After seven moves the cannon is on (7, 1), the start of its eighth, which is the one that
    // goes over the limit.
    const rules::ChessId cannon = gc->Board().ChessIdAt(red[1].from);
    TapGrid(red[7 % 2].from);
    TapGrid(red[7 % 2].to);
    EXPECT_TRUE(gc->isEnd);
    // The side that chases loses, so black wins on red's own move.
    EXPECT_EQ(Message(), "Player Black Win");
    EXPECT_EQ(gc->lblMessage->color, (platform::Color{0, 0, 0, 1}));
    EXPECT_EQ(gc->dialogEndedLocal->ImgResult->spriteName, "char_lose");
    // The star that marks the last moved piece is not hung on the cannon, as the match ends before
    // that step.
    EXPECT_NE(gc->chessMovedStarTransform->Parent(), gc->ChessNode(cannon));
    app.Advance(1);
    EXPECT_EQ(Message(), "Player Black Win");
}

TEST_F(MatchTest, RestartGoesBackToTheMainMenu) {
    StartMatch(true);
    PlayAll(kRedTakesKing);
    ASSERT_TRUE(gc->dialogEndedLocal->IsDisplaying());
    app.Advance(1.1);  // the close button slides in
    // Taps where the button is drawn after its entrance, with world coordinates turned into the
    // canvas coordinates that input expects.
    app.Input().Tap(platform::WorldToCanvas(gc->dialogEndedLocal->btnClose->WorldPosition()));
    app.Advance(0.2);
    // StartMatch registers an empty scene under this name, which gives the button somewhere to go.
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
}

TEST(DialogEndedLocalMail, SubjectIsEncoded) {
    // Spaces must be written as %20 for the mail link to hold together.
    EXPECT_EQ(DialogEndedLocal::SuggestionMailUrl("help@example.org", "Hanvel"),
              "mailto:help@example.org?subject=Suggestion%20of%20Hanvel");
}

// ---- Dump -------------------------------------------------------------------------------

TEST_F(MatchTest, DumpHasTheMatchKeys) {
    StartMatch(false, 4);
    // The king is face up and has its own pieces on both sides, so (4, 1) is its one destination
    // and the markers can be compared exactly.
    TapGrid({4, 0});
    const nlohmann::json d = DumpMatch(gc);
    ASSERT_EQ(d["pieces"].size(), 32u);
    std::set<std::pair<int, int>> points;
    for (const auto& p : d["pieces"]) {
        for (const char* key : {"index", "type", "before", "owner", "x", "y", "faceUp", "eaten"})
            EXPECT_TRUE(p.contains(key)) << key;
        // A set drops repeats, so 32 entries at the end prove that no two pieces share a point.
        points.insert({p["x"].get<int>(), p["y"].get<int>()});
    }
    EXPECT_EQ(points.size(), 32u);
    EXPECT_EQ(d["markers"], nlohmann::json::parse("[[4,1]]"));
    EXPECT_EQ(d["turn"], 0);
    EXPECT_EQ(d["isPlaying"], true);
    EXPECT_EQ(d["isEnd"], false);
    // Dumping without a controller still gives a "pieces" entry, an empty one, so callers can read
    // it before a match exists.
    EXPECT_EQ(DumpMatch(nullptr)["pieces"].size(), 0u);
}

}  // namespace match::test
