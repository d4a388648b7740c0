/*
 * Plays the engine against itself and writes each kept position with the final result of its game.
 * A game begins with a fixed opening, then a few random quiet moves, and then the engine moves for
 * both sides until the rules end the game or the ply cap is reached. Positions are held back until
 * the result is known, because each line carries it. One engine object serves all games and is
 * reset between them.
 */
#include "tools/tune/self_play.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/notation.h"
#include "engine/player_view.h"
#include "engine/search_board.h"

namespace tune {

namespace {

using engine::PlayerView;
using rules::MoveResult;
using rules::Side;

// Two to four plies from the start, in a0-i9 notation.
const char* const kOpenings[] = {
    "h2e2 h9g7",           "h2e2 b9c7",           "h2e2 h7e7",           "h2e2 b7e7",
    "b2e2 h9g7",           "b2e2 b9c7",           "c3c4 g6g5",           "c3c4 b9c7",
    "g3g4 c6c5",           "g3g4 h9g7",           "c0e2 h9g7",           "g0e2 b9c7",
    "c0e2 b7e7",           "c0e2 c6c5",           "h0g2 h9g7",           "h0g2 c6c5",
    "h0g2 b9c7",           "b0c2 b9c7",           "b0c2 h9g7",           "h2d2 h9g7",
    "b2f2 b9c7",           "h2g2 h9g7",           "a0a1 h9g7",           "h2e2 h9g7 h0g2 i9h9",
    "h2e2 h9g7 h0g2 g6g5", "h2e2 b9c7 h0g2 a9b9", "h2e2 h7e7 h0g2 h9g7", "c3c4 g6g5 b0c2 h9g7",
    "h2e2 h9g7 h0g2 c6c5", "b0c2 c6c5 c3c4 b9c7", "h2e2 b7e7 h0g2 b9c7", "g3g4 g6g5 h0g2 h9g7",
};

// Gives the board a kind for every piece handle, taken from the type the view holds for that
// piece.
engine::SearchBoard BoardOf(const PlayerView& view) {
    engine::HiddenKinds kinds{};
    for (int h = 0; h < rules::kChessCount; ++h)
        kinds[h] = view.Piece(static_cast<engine::Handle>(h)).beforeType;
    return engine::SearchBoard(view, kinds);
}

// The moves that keep the mover's king, quiet ones only (a random capture would decide the
// game before it starts).
std::vector<rules::Move> QuietSafeMoves(const PlayerView& view) {
    engine::SearchBoard board = BoardOf(view);
    engine::EngineMove moves[engine::kMaxMoves];
    const int n = board.Generate(moves);
    std::vector<rules::Move> out;
    const Side mover = board.SideToMove();
    for (int i = 0; i < n; ++i) {
        if (board.At(moves[i].to) != rules::kEmpty) continue;
        engine::SearchBoard::Undo undo;
        // The move is played on the board to test it and must be taken back before the next one,
        // whether or not it was safe.
        const MoveResult r = board.DoMove(moves[i], undo);
        const bool safe = r == MoveResult::Continue && !board.KingAttacked(mover);
        board.UndoMove(moves[i], undo);
        if (safe) out.push_back(engine::ToMove(moves[i]));
    }
    return out;
}

// The exact comparisons are sound because red is only ever assigned 0, 0.5 or 1.
const char* ResultText(double red) {
    return red == 1 ? "1" : red == 0 ? "0" : "0.5";
}

}  // namespace

SelfPlayReport PlaySelfGames(const SelfPlayOptions& options, std::ostream& out) {
    SelfPlayReport report;
    engine::Engine engine(16);
    for (int g = 0; g < options.games; ++g) {
        // Each game has its own generator, so its opening and random moves depend on its seed and
        // not on the games before it.
        std::mt19937_64 random(options.seed + static_cast<std::uint64_t>(g));
        PlayerView view = PlayerView::Start(rules::Variant::ChineseChess);
        engine.NewGame();
        std::istringstream opening(kOpenings[random() % std::size(kOpenings)]);
        for (std::string token; opening >> token;) view.Play(engine::ParseUciMove(token)->move);
        // The remainder by randomPlies + 1 makes the upper bound reachable: with 4, the count runs
        // from 0 to 4.
        const int extra = static_cast<int>(random() % (options.randomPlies + 1));
        for (int i = 0; i < extra; ++i) {
            const auto moves = QuietSafeMoves(view);
            if (moves.empty()) break;
            view.Play(moves[random() % moves.size()]);
        }

        std::vector<std::string> positions;
        double red = 0.5;  // a game that reaches the ply cap is a draw
        for (int ply = 0; ply < options.maxPlies; ++ply) {
            const Side mover = view.SideToMove();
            // Ply 0 is the first engine move, after the opening and the random moves. With
            // skipPlies at 10, the first position that can be kept is the one after ten engine
            // moves.
            if (ply >= options.skipPlies && !BoardOf(view).InCheck())
                positions.push_back(view.ToFen());
            engine::ThinkOptions think;
            think.limits.nodes = options.nodes;
            const engine::ThinkResult t = engine.Think(view, think);
            // This is red's result if the mover wins, and one minus it is red's result if the
            // mover loses. When Black captures the king it is 0, so red gets 0.
            const double moverWins = mover == Side::Red ? 1 : 0;
            if (!t.hasMove) {  // nothing to move: lost
                red = 1 - moverWins;
                break;
            }
            const MoveResult r = view.Play(t.move);
            if (r == MoveResult::Continue) continue;
            if (r == MoveResult::KingCaptured)
                red = moverWins;
            else if (r == MoveResult::Draw)
                red = 0.5;
            else
                red = 1 - moverWins;  // a chase or check limit, or a move the rules refused
            break;
        }
        ++report.games;
        if (red == 1)
            ++report.redWins;
        else if (red == 0)
            ++report.blackWins;
        else
            ++report.draws;
        for (const std::string& fen : positions) out << fen << ';' << ResultText(red) << '\n';
        report.positions += positions.size();
        // Flushing after each game hands its lines over as a block, so stopping a long run loses
        // at most the game in progress.
        out.flush();
    }
    return report;
}

}  // namespace tune
