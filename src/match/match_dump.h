#pragma once
// The match's part of the headless `dump`: one JSON object with
//   pieces     32 entries {index, type, before, owner (0 red, 1 black), x, y, faceUp, eaten}
//              in original-index order; x, y as the local player sees the board (an eaten
//              piece keeps the point it was taken on)
//   markers    the visible destination markers, [x, y] each, by x then y
//   turn       the index of the side to move
//   isPlaying  input is accepted
//   isEnd      the match has ended
// Outside a match, pieces and markers are empty, turn is 0 and both flags false.

#include <nlohmann/json.hpp>

namespace platform {
class Node;
}

namespace match {

class GameController;

nlohmann::json DumpMatch(const GameController* controller);
// The controller of the running match scene under `root`, if any.
nlohmann::json DumpMatch(platform::Node& root);

}  // namespace match
