/*
 * Converts Images to and from PNG through libpng's simplified API, in memory or by file. The file
 * functions wrap the memory ones: writing encodes everything before touching the disk, and reading
 * loads the whole file before decoding. Results are built in locals and moved to *out only after
 * success.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

// Images above this many pixels are refused when decoding, so a hostile header cannot
// make us allocate gigabytes.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

}  // namespace

bool EncodePng(const Image& img, std::vector<std::uint8_t>* out, std::string* error) {
    // libpng reads width * height * 4 bytes from the pointer without knowing the vector's length,
    // so the two must agree here.
    if (img.Empty() || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4) {
        *error = "cannot encode an empty or inconsistent image";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only computes the size needed; the second call does the
    // writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, img.rgba.data(), 0, nullptr)) {
        *error = std::string("PNG encoding failed: ") + image.message;
        return false;
    }
    std::vector<std::uint8_t> buffer(size);
    if (!png_image_write_to_memory(&image, buffer.data(), &size, 0, img.rgba.data(), 0, nullptr)) {
        *error = std::string("PNG encoding failed: ") + image.message;
        return false;
    }
    // The second call sets `size` to the bytes really written, so any surplus is cut off.
    buffer.resize(size);
    *out = std::move(buffer);
    return true;
}

bool DecodePng(const std::uint8_t* data, size_t size, Image* out, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        *error = std::string("not a readable PNG: ") + image.message;
        return false;
    }
    // Tested before any pixel memory is allocated. The product is taken in 64 bits, because 65536
    // x 65536 would wrap to 0 in 32. An image of 8192 x 8192 is exactly at the limit and passes.
    if (static_cast<std::uint64_t>(image.width) * image.height > kMaxPixels) {
        // A successful begin_read leaves libpng state attached to `image`, which must be released
        // when the read is abandoned.
        png_image_free(&image);
        *error =
            "PNG too large: " + std::to_string(image.width) + " x " + std::to_string(image.height);
        return false;
    }
    // Set after begin_read, which fills in the file's own format; this asks libpng to convert
    // grey, palette or 16-bit files to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    Image img(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr)) {
        *error = std::string("PNG decoding failed: ") + image.message;
        png_image_free(&image);
        return false;
    }
    *out = std::move(img);
    return true;
}

bool WritePngFile(const std::string& path, const Image& img, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!EncodePng(img, &bytes, error)) return false;
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        // Flushing first brings out errors still hidden in the buffer, such as a full disk, before
        // the stream is tested. The inner scope then closes the file before the rename.
        f.flush();
        if (!f) {
            *error = "cannot write " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        *error = "cannot rename " + tmp + " to " + path + ": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool ReadPngFile(const std::string& path, Image* out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                    std::istreambuf_iterator<char>());
    if (!DecodePng(bytes.data(), bytes.size(), out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace platform
