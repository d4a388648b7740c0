/*
 * Recognises PNG and JPEG data, decodes it to RGBA, scales it and writes it out as a new PNG.
 * ReencodePhoto runs the whole chain; DecodePhoto inside it sniffs the type, reads the size from
 * the header and checks the limits before handing over to libpng or libjpeg. Both decoders check
 * the size again from their own reading of the header. Failures come back as a status with a text
 * in why, and libjpeg's longjmp is kept inside one C-like function.
 */
#include "server/photo_codec.h"

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace server {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kMaxJpegScans = 100;  // a progressive file with more is a CPU bomb

uint32_t BigEndian32(const unsigned char* p) {
    // The casts come before the shifts because a byte promotes to int, where a value of 0x80 or
    // more shifted by 24 would not fit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool SizeWithin(int width, int height, const PhotoLimits& l) {
    // The product is taken in 64 bits. With the default limits a 4096 x 4096 picture has 16777216
    // pixels, exactly 16 << 20, and still passes.
    return width > 0 && height > 0 && width <= l.maxSide && height <= l.maxSide &&
           int64_t(width) * height <= l.maxPixels;
}

// libjpeg reports fatal errors through error_exit, which must not return.
struct JpegError {
    // Must stay the first member: the handlers get a pointer to the jpeg_error_mgr and cast it to
    // the whole JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    // Lands in the setjmp branch of DecodeJpegCore. The message is formatted before the jump, as
    // that branch destroys cinfo.
    longjmp(e->jump, 1);
}

// Replaces the printing of warnings and traces; a warning does not stop the decoding.
void JpegQuiet(j_common_ptr, int) {}

// Called by libjpeg while it works, which gives a chance to stop a file in the middle of its
// scans. Scan 100 is still accepted and scan 101 jumps out as an error.
void JpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* e = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxJpegScans);
        longjmp(e->jump, 1);
    }
}

// What the libjpeg part reports; plain C, so nothing in it can be clobbered by longjmp.
struct JpegOutcome {
    PhotoStatus status = PhotoStatus::Ok;
    unsigned width = 0, height = 0;
    char message[JMSG_LENGTH_MAX] = {};
};

// Kept out of line so that the vector's own work does not become part of the frame that calls
// setjmp.
[[gnu::noinline]] unsigned char* AllocatePixels(std::vector<uint8_t>* pixels, size_t bytes) {
    pixels->assign(bytes, 0);
    return pixels->data();
}

// Only C state lives in this frame between setjmp and longjmp: the pixels go to a buffer
// the caller owns, sized by a call once the header is read, and no C++ object is made here.
void DecodeJpegCore(const unsigned char* data, unsigned long size, int maxSide, int64_t maxPixels,
                    std::vector<uint8_t>* pixels, JpegOutcome* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegQuiet;
    err.message[0] = '\0';
    // setjmp returns 0 on the direct call and 1 when a handler jumps back. It must be set before
    // the first libjpeg call that can fail, because error_exit has nowhere else to go.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        out->status = PhotoStatus::Corrupt;
        std::memcpy(out->message, err.message, sizeof out->message);
        return;
    }
    jpeg_create_decompress(&cinfo);
    // Caps libjpeg's memory planning at 256 MiB; progressive files make it hold coefficients for
    // the whole picture.
    cinfo.mem->max_memory_to_use = 256L << 20;
    progress.progress_monitor = JpegProgress;
    // Set after jpeg_create_decompress, which clears the struct except for a few fields such as
    // err; set earlier, the monitor would be lost.
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    out->width = cinfo.image_width;
    out->height = cinfo.image_height;
    // Tested between reading the header and starting the decoder, before the pixel buffer is
    // allocated. Width and height are already in out, so the caller can name them.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        cinfo.image_width > unsigned(maxSide) || cinfo.image_height > unsigned(maxSide) ||
        int64_t(cinfo.image_width) * cinfo.image_height > maxPixels) {
        jpeg_destroy_decompress(&cinfo);
        out->status = PhotoStatus::TooLarge;
        return;
    }
    // libjpeg has no conversion from CMYK or YCCK to RGB, so these files are turned away with a
    // clear text instead of failing in the decoder.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        out->status = PhotoStatus::NotAnImage;
        std::snprintf(out->message, sizeof out->message, "CMYK JPEG is not taken");
        return;
    }
    // A libjpeg-turbo extension that writes four bytes a pixel with opaque alpha. It has to be
    // chosen before jpeg_start_decompress, which fixes the output format and size.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    size_t stride = size_t(cinfo.output_width) * 4;
    unsigned char* base = AllocatePixels(pixels, stride * cinfo.output_height);
    // jpeg_read_scanlines advances output_scanline itself, so the row address is worked out again
    // for every call. At a width of 100 the stride is 400, and row 3 starts at byte 1200.
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* row = base + size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// Wraps the C core with C++ strings, which can be built here because no longjmp crosses this
// frame.
PhotoStatus DecodeJpeg(std::string_view bytes, const PhotoLimits& limits, Rgba& out,
                       std::string& why) {
    JpegOutcome r;
    DecodeJpegCore(reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<unsigned long>(bytes.size()), limits.maxSide, limits.maxPixels,
                   &out.pixels, &r);
    out.width = int(r.width);
    out.height = int(r.height);
    if (r.status == PhotoStatus::TooLarge)
        why = "JPEG of " + std::to_string(r.width) + " x " + std::to_string(r.height) +
              " pixels passes the limit";
    else if (r.status == PhotoStatus::Corrupt)
        why = std::string("JPEG does not decode: ") + r.message;
    else if (r.status != PhotoStatus::Ok)
        why = r.message;
    // An error in the middle of the picture leaves a buffer with some rows filled; the caller gets
    // no partial picture.
    if (r.status != PhotoStatus::Ok) out.pixels.clear();
    return r.status;
}

PhotoStatus DecodePng(std::string_view bytes, const PhotoLimits& limits, Rgba& out,
                      std::string& why) {
    png_image image;
    // libpng's simplified API expects the struct zeroed, with only the version set, before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = std::string("PNG does not decode: ") + image.message;
        png_image_free(&image);
        return PhotoStatus::Corrupt;
    }
    // The sizes are capped at 2^30 before the cast, since a larger unsigned value could turn
    // negative as an int. The cap itself is far over the default limits.
    if (!SizeWithin(int(std::min<png_uint_32>(image.width, 1u << 30)),
                    int(std::min<png_uint_32>(image.height, 1u << 30)), limits)) {
        why = "PNG of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " pixels passes the limit";
        png_image_free(&image);
        return PhotoStatus::TooLarge;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means tightly packed rows, which matches the layout of Rgba. On success
    // libpng releases its read state itself, so the return below needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        why = std::string("PNG does not decode: ") + image.message;
        png_image_free(&image);
        return PhotoStatus::Corrupt;
    }
    return PhotoStatus::Ok;
}

}  // namespace

PhotoType SniffPhotoType(std::string_view b) {
    if (b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0) return PhotoType::Png;
    // char may be signed, in which case the byte 0xFF would read as -1 and not match without the
    // cast.
    if (b.size() >= 3 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8 && uint8_t(b[2]) == 0xFF)
        return PhotoType::Jpeg;
    return PhotoType::Unknown;
}

bool ReadPhotoSize(std::string_view b, PhotoType type, int& width, int& height) {
    auto* p = reinterpret_cast<const unsigned char*>(b.data());
    if (type == PhotoType::Png) {
        // The signature, then the IHDR chunk: length, "IHDR", width, height.
        if (b.size() < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
        // 8 signature bytes, 4 of length and 4 of "IHDR" put the width at 16 and the height at 20,
        // hence the 24 bytes required.
        uint32_t w = BigEndian32(p + 16), h = BigEndian32(p + 20);
        width = int(std::min<uint32_t>(w, 1u << 30));
        height = int(std::min<uint32_t>(h, 1u << 30));
        return true;
    }
    if (type == PhotoType::Jpeg) {
        // Walk the markers to the first start-of-frame; its height and width follow.
        size_t i = 2;
        // Four bytes cover a marker and its length field. Running out of data before a
        // start-of-frame ends in the false at the bottom.
        while (i + 4 <= b.size()) {
            if (p[i] != 0xFF) return false;
            uint8_t m = p[i + 1];
            // A marker may be preceded by extra 0xFF fill bytes; step over one and look again.
            if (m == 0xFF) {
                ++i;
                continue;
            }
            // These markers stand alone without a length field, so reading one would take the
            // following bytes for a length.
            if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
                i += 2;
                continue;
            }
            size_t len = (size_t(p[i + 2]) << 8) | p[i + 3];
            // The length counts its own two bytes, so a smaller value is malformed.
            if (len < 2) return false;
            // 0xC4, 0xC8 and 0xCC lie in the same range but are not frame headers: Huffman tables,
            // a reserved code and arithmetic conditioning.
            bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
            if (sof) {
                // Marker, length, one precision byte, height and width take 2 + 2 + 1 + 2 + 2 = 9
                // bytes.
                if (i + 9 > b.size()) return false;
                height = (int(p[i + 5]) << 8) | p[i + 6];
                width = (int(p[i + 7]) << 8) | p[i + 8];
                return true;
            }
            // The length leaves out the marker's two bytes. A segment at 2 with length 16 puts the
            // next marker at 20.
            i += 2 + len;
        }
    }
    return false;
}

PhotoStatus DecodePhoto(std::string_view bytes, const PhotoLimits& limits, Rgba& out,
                        std::string& why) {
    PhotoType type = SniffPhotoType(bytes);
    if (type == PhotoType::Unknown) {
        why = "the file is neither a PNG nor a JPEG";
        return PhotoStatus::NotAnImage;
    }
    int w = 0, h = 0;
    if (!ReadPhotoSize(bytes, type, w, h)) {
        why = "the image header cannot be read";
        return PhotoStatus::Corrupt;
    }
    if (!SizeWithin(w, h, limits)) {
        why = "an image of " + std::to_string(w) + " x " + std::to_string(h) +
              " pixels passes the limit of " + std::to_string(limits.maxSide) + " a side and " +
              std::to_string(limits.maxPixels) + " pixels";
        return PhotoStatus::TooLarge;
    }
    PhotoStatus st = type == PhotoType::Png ? DecodePng(bytes, limits, out, why)
                                            : DecodeJpeg(bytes, limits, out, why);
    // Catches a file whose header, as read here, disagrees with what the decoder produced; the
    // limits were first checked on the header's numbers.
    if (st == PhotoStatus::Ok && (out.width != w || out.height != h)) {
        why = "the decoded size differs from the header";
        return PhotoStatus::Corrupt;
    }
    return st;
}

// Blends the four nearest source pixels for each output pixel. The input must hold at least one
// pixel, and the target sides must be positive because they are divisors.
Rgba ScaleBilinear(const Rgba& in, int width, int height) {
    Rgba out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * height * 4);
    double sx = double(in.width) / width, sy = double(in.height) / height;
    for (int y = 0; y < height; ++y) {
        // Maps pixel centres, not corners. From 4 rows to 2, sy is 2 and the output rows fall on
        // 0.5 and 2.5, midway between source rows. Enlarging 2 rows to 4 gives -0.25 and 1.25 at
        // the ends, which the clamp brings to 0 and 1.
        double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(in.height - 1));
        int y0 = int(fy), y1 = std::min(y0 + 1, in.height - 1);
        double wy = fy - y0;
        for (int x = 0; x < width; ++x) {
            double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(in.width - 1));
            int x0 = int(fx), x1 = std::min(x0 + 1, in.width - 1);
            double wx = fx - x0;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) {
                    return double(in.pixels[(size_t(py) * in.width + px) * 4 + c]);
                };
                double top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx;
                double bottom = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
                // The weights are between 0 and 1 and add up to 1, so the rounded value stays
                // within 0 to 255 and fits the byte.
                out.pixels[(size_t(y) * width + x) * 4 + c] =
                    uint8_t(std::lround(top * (1 - wy) + bottom * wy));
            }
        }
    }
    return out;
}

std::string EncodePng(const Rgba& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng just reports the size needed; the second call does the writing
    // into a string of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr))
        return {};
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.pixels.data(), 0, nullptr))
        return {};
    png.resize(size);
    return png;
}

PhotoStatus ReencodePhoto(std::string_view bytes, const PhotoLimits& limits, int side,
                          std::string& png, std::string& why) {
    Rgba decoded;
    PhotoStatus st = DecodePhoto(bytes, limits, decoded, why);
    if (st != PhotoStatus::Ok) return st;
    // The target is a square whatever the source's shape, so the proportions of a picture that is
    // not square change. png is untouched when decoding fails and empty when encoding does.
    png = EncodePng(ScaleBilinear(decoded, side, side));
    if (png.empty()) {
        why = "cannot encode the photo";
        return PhotoStatus::Corrupt;
    }
    return PhotoStatus::Ok;
}

}  // namespace server
