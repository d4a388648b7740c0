#pragma once
// The evaluation's weights as C++ source (src/engine/fitted_weights.h), and as a flat list of
// numbers for the fit.

#include <string>
#include <vector>

#include "engine/evaluation_weights.h"

namespace tune {

std::string WeightsSource(const engine::EvalWeights& w);

// Every field of the weights in order, as plain numbers.
std::vector<double> Flatten(const engine::EvalWeights& w);
// Rounded to whole centipawns.
engine::EvalWeights Unflatten(const std::vector<double>& v);
constexpr int kWeightCount = sizeof(engine::EvalWeights) / sizeof(int);

}  // namespace tune
