#pragma once
// The weight fit: labelled positions ("FEN;R", R the game's result for red: 1, 0.5 or 0) are
// each taken to the leaf of a quiescence search (captures only), whose position's evaluation
// is then a function of the weights; the fit minimises the mean squared difference between
// the results and a logistic curve of that evaluation (Texel's method), by Adam steps, with a
// small pull toward the starting weights so that rarely seen terms stay where they were.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "engine/evaluation.h"
#include "engine/player_view.h"

namespace tune {

// One labelled quiet position, as the evaluation's weights see it.
struct Sample {
    float result = 0.5f;  // for red
    std::int8_t phase = 0;
    bool redToMove = true;
    float scale = 1;                               // the pull toward the forty-move draw
    std::int8_t leafPly = 0;                       // captures from the position to its quiet leaf
    std::uint32_t firstPiece = 0, pieceCount = 0;  // in Samples::pieces
    engine::LeafFeatures leaf;
};

struct Samples {
    std::vector<Sample> samples;
    // Per piece: side << 12 | kind << 8 | the point as red sees it (y * 9 + x, black's mirrored).
    std::vector<std::uint16_t> pieces;
    std::uint64_t skipped = 0;  // in check at the leaf, or a won game on the board
};

// Reads labelled positions; false with "LINE: what is wrong" in error for a bad line.
bool ReadSamples(std::istream& in, const std::string& name, Samples& out, std::string* error);
// The position's quiet leaf as one sample; false when it has none worth fitting.
bool MakeSample(const engine::PlayerView& view, float redResult, Samples& out);

// The evaluation of a sample for red by weights given as Flatten gives them.
double ModelScore(const Samples& data, const Sample& s, const std::vector<double>& w);
// The mean squared error of the logistic curve with scale k.
double MeanError(const Samples& data, const std::vector<double>& w, double k);
// The scale k that fits the current weights best.
double FitScale(const Samples& data, const std::vector<double>& w);

struct FitOptions {
    int iterations = 300;
    double rate = 1.0;          // centipawns a step, about
    double pull = 1e-6;         // weight of the squared distance from the start, per centipawn²
    bool newTermsOnly = false;  // fit only the leaf terms (king safety, legs, files)
    // Keep the advisors' and elephants' material: self-play between two engines that both
    // undervalue them in the ending does not punish either.
    bool fixedGuards = false;
};
struct FitReport {
    double k = 0, errorBefore = 0, errorAfter = 0;
};
// Fits the weights in place.
FitReport Fit(const Samples& data, std::vector<double>& w, const FitOptions& options);

}  // namespace tune
