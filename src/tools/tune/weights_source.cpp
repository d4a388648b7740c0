/*
 * Turns the evaluation weights into compilable C++ text and into a flat vector of doubles, and
 * turns such a vector back into weights. The vector copies the struct's memory as a run of ints,
 * so its order is the order of the fields. The text is written field by field by name instead, so
 * a field added to the struct enters the vector by itself but the text only when a line is added
 * here.
 */
#include "tools/tune/weights_source.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <type_traits>

namespace tune {

namespace {

using engine::EvalWeights;
// The memcpy calls below need a trivially copyable struct, and kWeightCount needs a size of whole
// ints. The check cannot see the type of a field, so the fields have to stay ints.
static_assert(std::is_trivially_copyable_v<EvalWeights> && sizeof(EvalWeights) % sizeof(int) == 0);

// Indexed by kind number, so the order must follow the kinds of rules; the names go only into
// comments of the written source.
const char* const kKindNames[rules::kChessTypeCount] = {"none",    "soldier",  "cannon",  "horse",
                                                        "chariot", "elephant", "advisor", "king"};

template <std::size_t N>
std::string List(const int (&v)[N]) {
    std::ostringstream out;
    out << '{';
    for (std::size_t i = 0; i < N; ++i) out << (i ? ", " : "") << v[i];
    out << '}';
    return out.str();
}

}  // namespace

std::string WeightsSource(const EvalWeights& w) {
    std::ostringstream out;
    out << "#pragma once\n"
           "// The standard game's evaluation weights, written by hanvel-tune (fit or export; see\n"
           "// docs/engine.md). Edit by refitting, or by hand and then check with an A/B match.\n\n"
           "#include \"engine/evaluation_weights.h\"\n\n"
           "namespace engine {\n\n"
           "// clang-format off\n"
           "inline constexpr EvalWeights kFittedWeights = {\n"
           "    .material = {";
    for (int k = 0; k < rules::kChessTypeCount; ++k) out << (k ? ", " : "") << List(w.material[k]);
    out << "},\n    .square = {\n";
    for (int k = 0; k < rules::kChessTypeCount; ++k) {
        out << "        {  // " << kKindNames[k] << '\n';
        for (int p = 0; p < engine::kPhases; ++p) {
            out << "            {  // " << (p == 0 ? "middlegame" : "endgame")
                << ", black's back rank last\n";
            for (int y = 0; y < rules::kBoardHeight; ++y) {
                out << "                {";
                for (int x = 0; x < rules::kBoardWidth; ++x) {
                    char cell[16];
                    // Four columns keep the table aligned. Sixteen bytes hold the longest case: a
                    // comma, eleven characters of int and the end mark.
                    std::snprintf(cell, sizeof cell, "%s%4d", x ? "," : "", w.square[k][p][y][x]);
                    out << cell;
                }
                out << "},\n";
            }
            out << "            },\n";
        }
        out << "        },\n";
    }
    out << "    },\n"
        << "    .horseLegs = " << List(w.horseLegs) << ",\n"
        << "    .attack = " << List(w.attack) << ",\n"
        << "    .danger = " << List(w.danger) << ",\n"
        << "    .emptyCannon = " << w.emptyCannon << ",\n"
        << "    .chariotPalaceFile = " << List(w.chariotPalaceFile) << ",\n"
        << "    .cannonAimed = " << List(w.cannonAimed) << ",\n"
        << "    .chariotMobility = " << List(w.chariotMobility) << ",\n"
        << "};\n"
           "// clang-format on\n\n"
           "}  // namespace engine\n";
    return out.str();
}

std::vector<double> Flatten(const EvalWeights& w) {
    int flat[kWeightCount];
    std::memcpy(flat, &w, sizeof w);
    return std::vector<double>(flat, flat + kWeightCount);
}

EvalWeights Unflatten(const std::vector<double>& v) {
    int flat[kWeightCount] = {};
    // A short vector leaves the remaining weights 0, and extra numbers are ignored. lround takes
    // halves away from zero, so 12.5 gives 13 and -12.5 gives -13, where a plain cast would cut to
    // 12 and -12.
    for (int i = 0; i < kWeightCount && i < static_cast<int>(v.size()); ++i)
        flat[i] = static_cast<int>(std::lround(v[i]));
    EvalWeights w;
    std::memcpy(&w, flat, sizeof w);
    return w;
}

}  // namespace tune
