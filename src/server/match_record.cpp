/*
 * Turns a match record into one line of log text, with the end state named by a fixed string per
 * enumerator.
 */
#include "server/match_record.h"

namespace server {

const char* MatchEndName(MatchEnd end) {
    switch (end) {
        case MatchEnd::None:
            return "running";
        case MatchEnd::KingCaptured:
            return "king captured";
        case MatchEnd::TimeOut:
            return "time out";
        case MatchEnd::Resigned:
            return "resigned";
        case MatchEnd::ChaseLoss:
            return "chase limit";
        case MatchEnd::Draw:
            return "draw";
        case MatchEnd::Abandoned:
            return "abandoned";
    }
    // Reached by a value outside the enumerators, which a cast can produce.
    return "?";
}

std::string MatchRecord::Summary() const {
    std::string s = "match in room " + std::to_string(roomId) + " (" + zone + ", " +
                    (variant == rules::Variant::ChineseChess ? "standard" : "hidden") +
                    "): " + playerIds[0] + " vs " + playerIds[1] + ", " +
                    std::to_string(moves.size()) + " moves, bet ratio " + std::to_string(betRatio) +
                    ", " + MatchEndName(end);
    // The winner doubles as an index into playerIds, so it must be 0 or 1 when it is not negative;
    // -1 leaves the whole part out.
    if (winner >= 0) s += ", winner " + std::to_string(winner) + " (" + playerIds[winner] + ")";
    if (!endReason.empty()) s += ": " + endReason;
    return s;
}

}  // namespace server
