#pragma once
// An RGBA image in memory: what the sprite catalogue holds (sprite_catalogue.h), what code-drawn art
// produces and what a renderer uploads. Pixels are row-major, 0xAABBGGRR in memory
// order R, G, B, A (one byte each), premultiplied alpha is not used.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    bool Empty() const { return width == 0 || height == 0; }
    std::uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace platform
