/*
 * Writes moves as text and reads them back: file and rank of both ends, then optional letters for
 * the kind revealed and the kind taken. Parsing is strict about form, giving nothing for text that
 * doesn't fit, but doesn't ask whether the move is legal.
 */
#include "engine/notation.h"

#include <cctype>

namespace engine {

using rules::ChessType;

// Horse and elephant have two letters each, in either case; None marks an unknown letter, which
// the parser refuses. The cast matters because tolower is undefined for negative chars.
ChessType KindOfLetter(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'p':
            return ChessType::Soldier;
        case 'c':
            return ChessType::Cannon;
        case 'n':
        case 'h':
            return ChessType::Horse;
        case 'r':
            return ChessType::Chariot;
        case 'b':
        case 'e':
            return ChessType::Elephant;
        case 'a':
            return ChessType::Advisor;
        case 'k':
            return ChessType::King;
        default:
            return ChessType::None;
    }
}

// Indexed by the kind's numeric value, so the string must follow the enum's order.
char LetterOfKind(ChessType t) {
    static constexpr char kLetters[] = "?pcnrbak";
    return kLetters[static_cast<int>(t)];
}

std::string MoveToUci(rules::Move m) {
    std::string s;
    s += static_cast<char>('a' + m.from.x);
    s += static_cast<char>('0' + m.from.y);
    s += static_cast<char>('a' + m.to.x);
    s += static_cast<char>('0' + m.to.y);
    return s;
}

std::string MoveToUci(const NotatedMove& m) {
    std::string s = MoveToUci(m.move);
    if (m.revealed != ChessType::None) s += LetterOfKind(m.revealed);
    if (m.victimKind != ChessType::None) s += std::string("x") + LetterOfKind(m.victimKind);
    return s;
}

std::optional<NotatedMove> ParseUciMove(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    auto point = [&](std::size_t i) -> std::optional<rules::Point> {
        const char f = text[i], r = text[i + 1];
        if (f < 'a' || f > 'i' || r < '0' || r > '9') return std::nullopt;
        return rules::Point{f - 'a', r - '0'};
    };
    const auto from = point(0), to = point(2);
    if (!from || !to) return std::nullopt;
    NotatedMove m;
    m.move = {*from, *to};
    std::size_t i = 4;
    // "b0c2n" reveals a horse, "b0c2xp" takes a soldier and "b0c2nxp" does both.
    if (i < text.size() && text[i] != 'x') {
        m.revealed = KindOfLetter(text[i]);
        if (m.revealed == ChessType::None) return std::nullopt;
        ++i;
    }
    if (i < text.size()) {
        // Exactly one letter must follow the x: "b0c2x" and "b0c2nxpp" both fail the length test.
        if (text[i] != 'x' || i + 2 != text.size()) return std::nullopt;
        m.victimKind = KindOfLetter(text[i + 1]);
        if (m.victimKind == ChessType::None) return std::nullopt;
        i += 2;
    }
    return m;
}

}  // namespace engine
