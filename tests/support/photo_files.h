#pragma once
// Test support: picture files made on the spot — a JPEG through libjpeg, a PNG through
// the server's encoder, and a PNG whose header claims a size its data never had.

#include <jpeglib.h>
#include <stdio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "server/photo_codec.h"

namespace testing_support {

// A gradient, so scaling and re-encoding have something to change.
inline server::Rgba Gradient(int width, int height) {
    server::Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.pixels[(size_t(y) * width + x) * 4];
            px[0] = uint8_t(x * 255 / std::max(1, width - 1));
            px[1] = uint8_t(y * 255 / std::max(1, height - 1));
            px[2] = 128;
            px[3] = 255;
        }
    return p;
}

inline std::string MakePng(int width, int height) {
    return server::EncodePng(Gradient(width, height));
}

inline std::string MakeJpeg(int width, int height) {
    server::Rgba p = Gradient(width, height);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &p.pixels[size_t(c.next_scanline) * width * 4];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

inline uint32_t Crc32(const std::string& data, size_t from, size_t to) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < to; ++i) {
        crc ^= uint8_t(data[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A decompression bomb: a small PNG whose header says width x height, with a correct
// header checksum, so only the size check stops it from being inflated.
inline std::string MakePngBomb(uint32_t width, uint32_t height) {
    std::string png = MakePng(8, 8);
    auto put32 = [&](size_t at, uint32_t v) {
        png[at] = char(v >> 24);
        png[at + 1] = char(v >> 16);
        png[at + 2] = char(v >> 8);
        png[at + 3] = char(v);
    };
    put32(16, width);
    put32(20, height);
    put32(29, Crc32(png, 12, 29));  // over "IHDR" and its 13 bytes
    return png;
}

}  // namespace testing_support
