#pragma once
// PNG files of Images: 8-bit RGBA, straight alpha, as Image holds them.
// Every function returns false and sets *error to a one-line reason on failure;
// *out is left as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace platform {

bool EncodePng(const Image& img, std::vector<std::uint8_t>* out, std::string* error);
bool DecodePng(const std::uint8_t* data, size_t size, Image* out, std::string* error);

// The file is written to a temporary name next to it and renamed, so a reader never sees
// half a PNG.
bool WritePngFile(const std::string& path, const Image& img, std::string* error);
bool ReadPngFile(const std::string& path, Image* out, std::string* error);

}  // namespace platform
