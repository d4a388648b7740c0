#pragma once
// Uploaded photos: the file's own bytes name its type, its header is checked against the
// size limits before any pixel is decoded, and only a new PNG made from the decoded pixels
// is ever kept, so no uploaded byte is served as it came.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class PhotoType { Unknown, Png, Jpeg };

struct PhotoLimits {
    int maxSide = 4096;
    int64_t maxPixels = 16 << 20;
};

enum class PhotoStatus { Ok, NotAnImage, TooLarge, Corrupt };

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4, row by row
};

// By the signature: PNG's eight bytes or JPEG's start-of-image marker.
PhotoType SniffPhotoType(std::string_view bytes);

// Width and height from the header alone; false when there is no readable header.
bool ReadPhotoSize(std::string_view bytes, PhotoType type, int& width, int& height);

// Decodes a PNG or JPEG within the limits; why says what failed.
PhotoStatus DecodePhoto(std::string_view bytes, const PhotoLimits& limits, Rgba& out,
                        std::string& why);

// Bilinear scaling to exactly width x height, as the client scales a chosen picture.
Rgba ScaleBilinear(const Rgba& in, int width, int height);

// An RGBA PNG of the picture; empty when encoding fails.
std::string EncodePng(const Rgba& picture);

// The whole way: decode, scale to side x side and encode as PNG.
PhotoStatus ReencodePhoto(std::string_view bytes, const PhotoLimits& limits, int side,
                          std::string& png, std::string& why);

}  // namespace server
