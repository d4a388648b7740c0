/*
 * Two RGBA images are walked pixel by pixel and reduced to an average error and a share of clearly
 * different pixels. Alpha is left out of both figures.
 */
#pragma once
// Comparing two frames of the same state drawn by different renderers.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/image.h"

namespace testing_support {

struct FrameDifference {
    bool sameSize = false;
    double meanAbs = 0;        // mean absolute channel difference, 0..255
    double overTolerance = 0;  // share of pixels whose largest channel difference > tolerance
    std::string Describe() const {
        std::ostringstream out;
        out << "mean channel difference " << meanAbs << ", " << overTolerance * 100
            << " % of pixels beyond the tolerance";
        return out.str();
    }
};

inline FrameDifference CompareFrames(const platform::Image& a, const platform::Image& b,
                                     int tolerance) {
    FrameDifference d;
    // An empty image counts as a mismatch, and the figures then stay 0, so sameSize has to be
    // checked before them.
    d.sameSize = a.width == b.width && a.height == b.height && !a.Empty();
    if (!d.sameSize) return d;
    std::uint64_t sum = 0, over = 0;
    const std::size_t pixels = static_cast<std::size_t>(a.width) * a.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int diff = std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c]));
            sum += diff;
            worst = diff > worst ? diff : worst;
        }
        // The comparison is strict: with a tolerance of 8, differences of 3, 8 and 1 keep a pixel
        // within it, while a 9 puts it over.
        over += worst > tolerance ? 1 : 0;
    }
    d.meanAbs = static_cast<double>(sum) / (pixels * 3.0);
    d.overTolerance = static_cast<double>(over) / pixels;
    return d;
}

}  // namespace testing_support
