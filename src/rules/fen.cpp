/*
 * Converts between FEN text, FenPosition and Board. ParseFen splits the text into fields, reads
 * the rows into a position and validates it, and BoardFromFen relies on the piece counts checked
 * there. FenFromBoard and ToFen go the other way. A FenPosition is always seen from red's side,
 * with y 0 as red's back rank, while a Board may show black at the bottom, so FenFromBoard mirrors
 * when needed.
 */
#include "rules/fen.h"

#include <cassert>
#include <cctype>
#include <charconv>
#include <vector>

namespace rules {

namespace {

constexpr std::string_view kSideNames[] = {"red", "black"};
// Indexed by the ChessType value, as are kSetCount and the letters in LetterOf, so the order of
// all three must follow the enum.
constexpr std::string_view kTypeNames[] = {"",        "soldier",  "cannon",  "horse",
                                           "chariot", "elephant", "advisor", "king"};
// How many pieces of each kind one set holds.
constexpr int kSetCount[kChessTypeCount] = {0, 5, 2, 2, 2, 2, 2, 1};

// Elephants and horses each have two accepted letters, but LetterOf writes only b and n, so a FEN
// read with e or h comes back with different letters.
ChessType TypeOfLetter(char lower) {
    switch (lower) {
        case 'k':
            return ChessType::King;
        case 'a':
            return ChessType::Advisor;
        case 'b':
        case 'e':
            return ChessType::Elephant;
        case 'n':
        case 'h':
            return ChessType::Horse;
        case 'r':
            return ChessType::Chariot;
        case 'c':
            return ChessType::Cannon;
        case 'p':
            return ChessType::Soldier;
        default:
            return ChessType::None;
    }
}

char LetterOf(FenPiece p) {
    // The blank at index 0 stands for None, which ToFen never passes in. A horse has value 3 and
    // gives 'n', or 'N' for red.
    constexpr char kLetters[] = " pcnrbak";
    const char c = kLetters[static_cast<int>(p.type)];
    return p.side == Side::Red ? static_cast<char>(std::toupper(c)) : c;
}

// Runs of spaces count as one separator, so no field is ever empty. The fields are views into s,
// whose text must outlive them.
std::vector<std::string_view> SplitFields(std::string_view s) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        fields.push_back(s.substr(i, j - i));
        i = j;
    }
    return fields;
}

bool ParseCounter(std::string_view s, int* out) {
    // The whole field has to be consumed: "12x" stops at the x and fails, "-3" parses but fails
    // the sign test, and a number too large for int sets ec.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && ptr == s.data() + s.size() && *out >= 0;
}

}  // namespace

// Files are letters from 'a' and ranks count from 1, so {4, 0} is "e1" and {0, 9} is "a10".
std::string SquareName(Point p) {
    return std::string(1, static_cast<char>('a' + p.x)) + std::to_string(p.y + 1);
}

std::string MoveName(Point from, Point to) {
    return SquareName(from) + SquareName(to);
}

// Stops at the first problem and describes it in *error, which may be null; on success *error is
// left untouched.
std::optional<FenPosition> ParseFen(std::string_view fen, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<FenPosition> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    for (char c : fen) {
        if (c == '\t' || c == '\n' || c == '\r' || !std::isprint(static_cast<unsigned char>(c)))
            return fail("FEN contains a control character");
    }
    const std::vector<std::string_view> fields = SplitFields(fen);
    if (fields.empty()) return fail("FEN is empty");

    FenPosition pos;
    // Rows, from rank 10 down to rank 1.
    std::string_view rows = fields[0];
    int rowCount = 1;
    // Ten rows need nine slashes. Checking this first lets the loop below read exactly
    // kBoardHeight rows with one running index i.
    for (char c : rows) rowCount += c == '/';
    if (rowCount != kBoardHeight)
        return fail("FEN has " + std::to_string(rowCount) + " rows; expected 10 separated by '/'");
    int counts[kSideCount][kChessTypeCount] = {};
    size_t i = 0;
    for (int row = 0; row < kBoardHeight; ++row) {
        const int y = kBoardHeight - 1 - row;
        const std::string where =
            "row " + std::to_string(row + 1) + " (rank " + std::to_string(y + 1) + ")";
        int x = 0;
        for (; i < rows.size() && rows[i] != '/'; ++i) {
            const char c = rows[i];
            if (c >= '1' && c <= '9') {
                // A digit skips that many empty points, so "4k4" takes x through 4, 5 and 9.
                // Reaching 9 is allowed here because it ends the row, while a piece needs x below
                // 9. A '0' is no digit here and is refused as an unknown letter.
                x += c - '0';
                if (x > kBoardWidth) return fail(where + " is wider than 9 points");
                continue;
            }
            const ChessType t =
                TypeOfLetter(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            if (t == ChessType::None)
                return fail("unknown piece letter '" + std::string(1, c) + "' in " + where +
                            " at column " + std::to_string(x + 1));
            if (x >= kBoardWidth) return fail(where + " is wider than 9 points");
            const Side s = std::isupper(static_cast<unsigned char>(c)) ? Side::Red : Side::Black;
            pos.At({x, y}) = FenPiece{t, s};
            ++counts[Index(s)][static_cast<int>(t)];
            ++x;
        }
        if (x != kBoardWidth)
            return fail(where + " is " + std::to_string(x) + " points wide; expected 9");
        ++i;  // the '/'
    }
    for (Side s : {Side::Red, Side::Black}) {
        // Starts at 1 to skip None. Only the upper bound is tested, so a side may have lost
        // pieces; BoardFromFen needs this bound to have a place for each piece.
        for (int t = 1; t < kChessTypeCount; ++t) {
            if (counts[Index(s)][t] > kSetCount[t])
                return fail(std::string(kSideNames[Index(s)]) + " has " +
                            std::to_string(counts[Index(s)][t]) + " " + std::string(kTypeNames[t]) +
                            " pieces; a set has " + std::to_string(kSetCount[t]));
        }
    }
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const FenPiece p = pos.At({x, y});
            if (p.type != ChessType::King) continue;
            // The palace is files d to f on a side's three back ranks: y 0 to 2 for red, 7 to 9
            // for black. A black king on {4, 9} passes, one on {4, 6} does not.
            const bool inPalace = x >= 3 && x <= 5 && (p.side == Side::Red ? y <= 2 : y >= 7);
            if (!inPalace)
                return fail(std::string(kSideNames[Index(p.side)]) + " king on " +
                            SquareName({x, y}) + " is outside its palace");
        }
    }

    if (fields.size() < 2)
        return fail("FEN has no side to move after the rows; expected 'w' or 'b'");
    // Red may be written as 'w' or 'r', though ToFen writes only 'w'.
    if (fields[1] == "w" || fields[1] == "r")
        pos.sideToMove = Side::Red;
    else if (fields[1] == "b")
        pos.sideToMove = Side::Black;
    else
        return fail("side to move is '" + std::string(fields[1]) + "'; expected 'w' or 'b'");

    // The fields from here on are optional: a FEN may stop after the side to move, and the
    // counters then keep their FenPosition defaults.
    if (fields.size() > 2 && fields[2] != "-")
        return fail("castling field is '" + std::string(fields[2]) + "'; expected '-'");
    if (fields.size() > 3 && fields[3] != "-")
        return fail("en-passant field is '" + std::string(fields[3]) + "'; expected '-'");
    if (fields.size() > 4 && !ParseCounter(fields[4], &pos.halfmoveClock))
        return fail("halfmove clock '" + std::string(fields[4]) + "' is not a number");
    if (fields.size() > 5 && !ParseCounter(fields[5], &pos.fullmoveNumber))
        return fail("fullmove number '" + std::string(fields[5]) + "' is not a number");
    if (fields.size() > 6)
        return fail("FEN has " + std::to_string(fields.size()) + " fields; at most 6");
    return pos;
}

std::string ToFen(const FenPosition& position) {
    std::string out;
    for (int y = kBoardHeight - 1; y >= 0; --y) {
        int empty = 0;
        for (int x = 0; x < kBoardWidth; ++x) {
            const FenPiece p = position.At({x, y});
            if (p.type == ChessType::None) {
                ++empty;
                continue;
            }
            // A run of empty points is written just before the piece that ends it, or at the end
            // of the row. A run is at most 9 long, so one digit is enough.
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            out += LetterOf(p);
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (y > 0) out += '/';
    }
    out += position.sideToMove == Side::Red ? " w - - " : " b - - ";
    out += std::to_string(position.halfmoveClock) + " " + std::to_string(position.fullmoveNumber);
    return out;
}

Board BoardFromFen(const FenPosition& position) {
    Board board(Variant::ChineseChess);
    int nextPlace[kSideCount][kChessTypeCount] = {};
    for (int s = 0; s < kSideCount; ++s) {
        // Counting down makes the last write for each kind its lowest place, so places are handed
        // out in rising order.
        for (int place = kSetSize - 1; place >= 0; --place)
            nextPlace[s][static_cast<int>(kSetTypes[place])] = place;
    }
    // Each side is read from its own back rank, so a piece on its start point gets the place
    // of that start point.
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            // Red pieces are taken only from the point itself and black ones only from its mirror,
            // so each side meets its pieces in the same order and no piece is placed twice.
            for (const Point at : {Point{x, y}, Point{x, y}.Mirrored()}) {
                const FenPiece p = position.At(at);
                if (p.type == ChessType::None || (p.side == Side::Red) != (at == Point{x, y}))
                    continue;
                // A reference, so the increment below carries over: the next piece of this kind
                // and side takes the next place. This needs a kind's places to be adjacent in
                // kSetTypes, which the assert checks.
                int& place = nextPlace[Index(p.side)][static_cast<int>(p.type)];
                assert(place < kSetSize && kSetTypes[place] == p.type);  // ParseFen bounds counts
                board.PlaceChess(MakeChessId(p.side, place), at, p.type, true);
                ++place;
            }
        }
    }
    // Pieces the FEN does not hold stay off the board.
    return board;
}

FenPosition FenFromBoard(const Board& board, Side sideToMove) {
    FenPosition pos;
    pos.sideToMove = sideToMove;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const Chess* c = board.GetChessInGrid(x, y);
            if (!c) continue;
            // Seen from red's side: mirror when black is at the bottom.
            const Point p = board.BottomSide() == Side::Red ? Point{x, y} : Point{x, y}.Mirrored();
            // A face-down piece is written as the kind it moves as, so the FEN does not record
            // that it is face down. Both counters keep their defaults, as a Board holds none.
            pos.At(p) = FenPiece{c->MovingType(), c->owner};
        }
    }
    return pos;
}

}  // namespace rules
