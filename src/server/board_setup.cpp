/*
 * Turns the first mover's layout message into a start order and a start order into the server's
 * opening position, using the shared setup code for the checks and the placing.
 */
#include "server/board_setup.h"

namespace server {

std::optional<rules::StartOrder> ReadLayout(rules::Variant variant, const std::vector<int32_t>* chl,
                                            std::string& error) {
    if (!chl) {
        error = "no \"chl\" int array";
        return std::nullopt;
    }
    if (variant == rules::Variant::ChineseChess) {
        if (chl->size() != 1 || (*chl)[0] != 0) {
            error = "standard chess sends one 0 in \"chl\", not " + std::to_string(chl->size()) +
                    " values";
            return std::nullopt;
        }
        // Piece k on start point k, the same order InitBoard produces when it does not shuffle.
        rules::StartOrder order{};
        for (int k = 0; k < rules::kChessCount; ++k) order[k] = static_cast<rules::ChessId>(k);
        return order;
    }
    std::vector<int> values(chl->begin(), chl->end());
    return rules::StartOrderFromOriginalIndexes(values, &error);
}

void PlaceOpening(rules::Board& board, const rules::StartOrder& order) {
    // FillGrids keeps existing face states, so they are cleared first.
    board.Clear();
    rules::FillGrids(board, order, false);
    for (int k = 0; k < rules::kChessCount; ++k)
        if (board.IsChineseChess() || k % rules::kSetSize == 15) board.Flip(order[k]);
}

}  // namespace server
