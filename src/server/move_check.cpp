/*
 * Reads a move message into a plain struct and then judges it against the position the server
 * holds. ReadMoveRequest settles presence and type of the keys, so CheckMove can work on integers
 * and optionals alone. CheckMove changes nothing in the state: it returns a verdict with the
 * points turned to the board's view, or the first reason for refusal.
 */
#include "server/move_check.h"

namespace server {

namespace {

const char* KindName(rules::ChessType t) {
    static const char* names[] = {"none",    "soldier",  "cannon",  "horse",
                                  "chariot", "elephant", "advisor", "king"};
    int i = static_cast<int>(t);
    return i >= 0 && i < 8 ? names[i] : "?";
}

std::string Quoted(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 2);
    out.push_back('"');
    out.append(key);
    out.push_back('"');
    return out;
}

std::string PointText(int x, int y) {
    std::string out = "(";
    out += std::to_string(x);
    out += ", ";
    out += std::to_string(y);
    out += ")";
    return out;
}

}  // namespace

std::optional<MoveRequest> ReadMoveRequest(const wire::Object& p, std::string& error) {
    MoveRequest m;
    struct Key {
        const char* name;
        int32_t* out;
    } keys[] = {{"mi", &m.mi}, {"si", &m.si},   {"gx", &m.gx},
                {"gy", &m.gy}, {"tgx", &m.tgx}, {"tgy", &m.tgy}};
    for (const Key& k : keys) {
        auto v = p.GetInt(k.name);
        if (!v) {
            error = Quoted(k.name) + " missing or not an int";
            return std::nullopt;
        }
        *k.out = *v;
    }
    // An absent optional key is skipped before GetInt, so a failure there means the key is present
    // with the wrong type.
    for (auto [name, out] : {std::pair{"br", &m.br}, std::pair{"wi", &m.wi}}) {
        if (!p.TypeOfKey(name)) continue;
        auto v = p.GetInt(name);
        if (!v) {
            error = Quoted(name) + " is not an int";
            return std::nullopt;
        }
        *out = *v;
    }
    return m;
}

// The tests run from cheap to specific, and later ones rely on earlier ones: the board is looked
// up with points known to be on it, and the piece is used once it is known to exist.
MoveVerdict CheckMove(const rules::MatchState& state, int mover, const MoveRequest& m,
                      int movesBefore, const KindRatios& ratios) {
    MoveVerdict v;
    auto refuse = [&](std::string why) {
        v.ok = false;
        v.reason = std::move(why);
        return v;
    };
    rules::Point from{m.gx, m.gy}, to{m.tgx, m.tgy};
    if (!from.OnBoard() || !to.OnBoard())
        return refuse("point " + PointText(m.gx, m.gy) + " or " + PointText(m.tgx, m.tgy) +
                      " is off the board");
    // Player 1 sends points as seen from the other side. They are turned once here, while the
    // refusal texts keep the coordinates the sender used.
    if (mover == 1) {
        from = from.Mirrored();
        to = to.Mirrored();
    }
    v.from = from;
    v.to = to;
    const rules::Chess* piece = state.board.GetChessInGrid(from);
    if (!piece) return refuse("no piece on " + PointText(m.gx, m.gy));
    if (piece->owner != state.currentPlayer)
        return refuse("the piece on " + PointText(m.gx, m.gy) + " is the opponent's");
    if (!state.IsLegalMove(from, to))
        return refuse(std::string("the rules do not let the ") + KindName(piece->MovingType()) +
                      " on " + PointText(m.gx, m.gy) + " go to " + PointText(m.tgx, m.tgy));
    // The rules went by MovingType(), which can differ from the real type; the ratio below goes by
    // the real one.
    v.kind = piece->type;
    const rules::Chess* victim = state.board.GetChessInGrid(to);
    v.capturesKing = victim && victim->type == rules::ChessType::King;
    // An empty optional compares unequal to any int, so a missing "wi" is refused here together
    // with a wrong one.
    if (v.capturesKing && m.wi != mover)
        return refuse(m.wi ? "\"wi\" " + std::to_string(*m.wi) + " on a king capture by player " +
                                 std::to_string(mover)
                           : std::string("no \"wi\" on a move that captures the king"));
    if (!v.capturesKing && m.wi)
        return refuse("\"wi\" " + std::to_string(*m.wi) + " on a move that captures no king");
    // movesBefore is 0 for the first move and 1 for the second, so the ratio is due in exactly
    // those two.
    if (movesBefore < 2) {
        int32_t want = RatioOf(ratios, v.kind);
        if (!m.br) return refuse("no \"br\" in move " + std::to_string(movesBefore + 1));
        if (*m.br != want)
            return refuse("\"br\" " + std::to_string(*m.br) + ", but the ratio of the moved " +
                          KindName(v.kind) + " is " + std::to_string(want));
    } else if (m.br) {
        return refuse("\"br\" after the second move");
    }
    v.ok = true;
    return v;
}

}  // namespace server
