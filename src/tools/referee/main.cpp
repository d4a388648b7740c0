// hanvel-referee: keeps the true state of one match by the game's own rules (src/rules) for
// match runners, one command a line and one reply line each:
//   new standard [FEN]      a standard Chinese chess match from the start or a FEN
//   new hidden SEED         a hidden-piece match, shuffled from SEED
//   move MOVE               plays a move of the side to move (a0-i9 notation); replies
//                           "result continue|draw|lost-chase|lost-king-chase|king-captured|illegal
//                           token MOVE" with the revealed kinds added to the move
//   status                  "status tomove w|b legal N quietdraw 0|1 noeat N"; legal counts the
//                           moves that do not leave the mover's king to be taken; quietdraw
//                           tells a move without capture would reach the draw
//   moves                   "moves MOVE:V ..." those moves, V the victim as seen ('-' none,
//                           a kind letter, 'x' face down)
//   fen                     "fen FEN" as both players see it (face-down pieces as X, x)

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/notation.h"
#include "engine/player_view.h"
#include "rules/fen.h"
#include "rules/move_rules.h"
#include "rules/setup.h"

namespace {

using rules::MatchState;
using rules::MoveResult;

const char* ResultName(MoveResult r) {
    switch (r) {
        case MoveResult::Illegal:
            return "illegal";
        case MoveResult::Continue:
            return "continue";
        case MoveResult::KingCaptured:
            return "king-captured";
        case MoveResult::Draw:
            return "draw";
        case MoveResult::LostByChase:
            return "lost-chase";
        case MoveResult::LostByKingChase:
            return "lost-king-chase";
    }
    return "illegal";
}

struct Candidate {
    rules::Move move;
    char victim = '-';
};

// The moves of the side to move that do not leave its king to be taken.
std::vector<Candidate> SafeMoves(const MatchState& match) {
    std::vector<Candidate> out;
    for (const rules::Chess& c : match.board.Chesses()) {
        if (c.owner != match.currentPlayer || c.isEaten || !c.grid.OnBoard()) continue;
        const rules::ChessId id = match.board.ChessIdAt(c.grid);
        for (rules::Point to :
             rules::MoveTargetsOf(match.board, match.currentPlayer, id).destinations) {
            MatchState after = match;
            const rules::Chess* victim = match.board.GetChessInGrid(to);
            const MoveResult r = after.MoveChess(c.grid, to).result;
            if (r == MoveResult::Continue &&
                rules::GivesCheck(after.board, rules::Opponent(match.currentPlayer)))
                continue;
            Candidate cand{{c.grid, to}, '-'};
            if (victim) cand.victim = victim->faceUp ? engine::LetterOfKind(victim->type) : 'x';
            out.push_back(cand);
        }
    }
    return out;
}

bool HasQuietMove(const MatchState& match) {
    for (const rules::Chess& c : match.board.Chesses()) {
        if (c.owner != match.currentPlayer || c.isEaten || !c.grid.OnBoard()) continue;
        const auto t =
            rules::MoveTargetsOf(match.board, match.currentPlayer, match.board.ChessIdAt(c.grid));
        if (t.destinations.size() > t.captures.size()) return true;
    }
    return false;
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    MatchState match(rules::Variant::ChineseChess);
    rules::SeededIntSource startRandom(0);
    rules::InitBoard(match.board, startRandom);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string reply;
        if (command == "new") {
            std::string kind;
            in >> kind;
            if (kind == "hidden") {
                std::uint64_t seed = 0;
                in >> seed;
                match = MatchState(rules::Variant::Hanvel);
                rules::SeededIntSource random(seed);
                rules::InitBoard(match.board, random);
                reply = "ok";
            } else if (kind == "standard") {
                std::string fen;
                std::getline(in, fen);
                match = MatchState(rules::Variant::ChineseChess);
                if (fen.find_first_not_of(' ') == std::string::npos) {
                    rules::SeededIntSource random(0);
                    rules::InitBoard(match.board, random);
                    reply = "ok";
                } else {
                    std::string error;
                    const auto parsed =
                        rules::ParseFen(fen.substr(fen.find_first_not_of(' ')), &error);
                    if (!parsed) {
                        reply = "error bad FEN: " + error;
                    } else {
                        match.board = rules::BoardFromFen(*parsed);
                        match.currentPlayer = parsed->sideToMove;
                        match.limits.noEatCount = parsed->halfmoveClock;
                        reply = "ok";
                    }
                }
            } else {
                reply = "error new standard [FEN] or new hidden SEED";
            }
        } else if (command == "move") {
            std::string text;
            in >> text;
            const auto m = engine::ParseUciMove(text);
            if (!m) {
                reply = "result illegal token " + text;
            } else {
                const rules::Chess* mover = match.board.GetChessInGrid(m->move.from);
                const rules::Chess* victim = match.board.GetChessInGrid(m->move.to);
                const bool victimDown = victim && !victim->faceUp;
                const rules::ChessType victimType = victim ? victim->type : rules::ChessType::None;
                const rules::MoveOutcome out = match.MoveChess(m->move.from, m->move.to);
                engine::NotatedMove token{m->move};
                if (out.result != MoveResult::Illegal) {
                    if (out.flipped) token.revealed = match.board.GetChess(out.moved).type;
                    if (victimDown) token.victimKind = victimType;
                }
                (void)mover;
                if (out.result == MoveResult::Continue) match.SwitchPlayer();
                reply = std::string("result ") + ResultName(out.result) + " token " +
                        engine::MoveToUci(token);
            }
        } else if (command == "status") {
            const auto moves = SafeMoves(match);
            const bool quietDraw =
                match.limits.noEatCount + 1 >= rules::ChaseLimits::kNoEatDrawCount &&
                HasQuietMove(match);
            reply = std::string("status tomove ") +
                    (match.currentPlayer == rules::Side::Red ? "w" : "b") + " legal " +
                    std::to_string(moves.size()) + " quietdraw " + (quietDraw ? "1" : "0") +
                    " noeat " + std::to_string(match.limits.noEatCount);
        } else if (command == "moves") {
            reply = "moves";
            for (const Candidate& c : SafeMoves(match))
                reply += " " + engine::MoveToUci(c.move) + ":" + c.victim;
        } else if (command == "fen") {
            reply = "fen " + engine::PlayerView::Of(match, match.currentPlayer).ToFen();
        } else if (command == "quit") {
            return 0;
        } else {
            reply = "error unknown command";
        }
        std::cout << reply << std::endl;
    }
    return 0;
}
