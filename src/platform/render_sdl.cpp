/*
 * Turns a DrawList into SDL calls in output pixels. Draw repaints the whole output and DrawArea
 * one region; both go through DrawItems, which sets a clip for each item it draws and passes the
 * item on by kind until it ends in DrawQuad. Images and rendered text lines are kept as textures
 * between passes, stamped with the frame counter, and swept by Evict. Those textures belong to the
 * SDL renderer, so this object must release them before that renderer is destroyed.
 */
#include "platform/render_sdl.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/frame_diff.h"
#include "platform/label.h"
#include "platform/render_text.h"

namespace platform {

namespace {

// Larger text is rasterised at this size and stretched when drawn, which bounds the size of a
// line's texture.
constexpr int kMaxTextPixels = 512;
// Because lines are only checked on a sweep, one last drawn in frame 1 survives the sweep at 180
// (age 179) and goes at 240.
constexpr std::uint64_t kSweepEvery = 60;         // frames
constexpr std::uint64_t kLineUnusedFrames = 180;  // a line not drawn this long is dropped
constexpr double kPi = 3.14159265358979323846;

// Adding 0.5 rounds to nearest instead of truncating: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
// out-of-range colours from wrapping in the byte.
Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// World (canvas, centre origin, y up) to output pixels (y down).
Affine WorldToOutput(const Viewport& vp) {
    float s = vp.scale;
    // The negative d term flips y, and the translation puts the world origin at the middle of the
    // fitted canvas.
    return {s, 0, 0, -s, vp.offsetX + s * kCanvasWidth / 2, vp.offsetY + s * kCanvasHeight / 2};
}

}  // namespace

Viewport Viewport::Fit(int w, int h) {
    Viewport vp;
    // At least 1 pixel, so a window of zero size still gives a scale above zero.
    vp.outputWidth = std::max(w, 1);
    vp.outputHeight = std::max(h, 1);
    // The smaller ratio lets the whole canvas fit; the space left on the other axis is split into
    // two equal letterbox bars below.
    vp.scale = std::min(vp.outputWidth / kCanvasWidth, vp.outputHeight / kCanvasHeight);
    vp.offsetX = (vp.outputWidth - kCanvasWidth * vp.scale) / 2;
    vp.offsetY = (vp.outputHeight - kCanvasHeight * vp.scale) / 2;
    return vp;
}

SdlRenderer::SdlRenderer(SDL_Renderer* r, TextRasterizer* t) : renderer(r), text(t) {}

SdlRenderer::~SdlRenderer() {
    ReleaseTextures();
}

// Also clears the maps, so calling it again, as the destructor does, destroys nothing twice. A
// later draw simply uploads afresh.
void SdlRenderer::ReleaseTextures() {
    for (auto& [key, entry] : images) SDL_DestroyTexture(entry.texture);
    for (auto& [key, entry] : lines) SDL_DestroyTexture(entry.texture);
    images.clear();
    lines.clear();
}

void SdlRenderer::Draw(const DrawList& list, const Viewport& vp, Color background) {
    // With no limit set, SetClip cuts items to the canvas alone. The clear below covers the
    // letterbox bars too, in the background colour.
    limited = false;
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, Channel(background.r), Channel(background.g),
                           Channel(background.b), 255);
    SDL_RenderClear(renderer);
    DrawItems(list, vp, nullptr);
}

void SdlRenderer::DrawArea(const DrawList& list, const Viewport& vp, const Rect& area,
                           Color background) {
    // The area in whole output pixels, a pixel wider on each side: filtered edges of turned
    // and scaled images reach into the pixel next to their box.
    Rect a = area.Intersect(Rect::Canvas());
    // The rectangle's y is its lower edge, since world y points up; its top edge, y + h, becomes
    // the smaller output y.
    float x0 = vp.offsetX + vp.scale * (a.x + kCanvasWidth / 2);
    float y0 = vp.offsetY + vp.scale * (kCanvasHeight / 2 - (a.y + a.h));
    // Edges round outwards before the extra pixel: a span from 10.4 to 20.4 gives left 9 and right
    // 22.
    int left = static_cast<int>(std::floor(x0)) - 1, top = static_cast<int>(std::floor(y0)) - 1;
    int right = static_cast<int>(std::ceil(x0 + vp.scale * a.w)) + 1;
    int bottom = static_cast<int>(std::ceil(y0 + vp.scale * a.h)) + 1;
    limited = true;
    // The limit is held as x, y, width, height, cut to the output. SetClip intersects each item's
    // own clip with it, so pixels outside keep what they had before the call.
    limit[0] = std::max(left, 0);
    limit[1] = std::max(top, 0);
    limit[2] = std::min(right, vp.outputWidth) - limit[0];
    limit[3] = std::min(bottom, vp.outputHeight) - limit[1];
    if (a.Empty() || limit[2] <= 0 || limit[3] <= 0) {
        limited = false;
        return;
    }
    SDL_Rect r{limit[0], limit[1], limit[2], limit[3]};
    SDL_RenderSetClipRect(renderer, &r);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, Channel(background.r), Channel(background.g),
                           Channel(background.b), 255);
    SDL_RenderFillRect(renderer, &r);
    Rect reach = area.Intersect(Rect::Canvas());
    // A margin in world units as wide as the pixel margin above.
    float m = 2.0f / std::max(vp.scale, 1e-3f);
    // Rounding out plus one pixel can reach almost two pixels past the area, hence 2 / scale, or 4
    // units at scale 0.5. Without this margin an item lying only in that rim would be painted over
    // by the fill and then skipped.
    reach = {reach.x - m, reach.y - m, reach.w + 2 * m, reach.h + 2 * m};
    DrawItems(list, vp, &reach);
    limited = false;
}

void SdlRenderer::DrawItems(const DrawList& list, const Viewport& vp, const Rect* area) {
    // Counts passes, partial ones included; cache ages are measured in it. The stats cover a
    // single pass.
    ++frame;
    stats = {};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (const DrawItem& item : list.items) {
        if (item.color.a <= 0.0f) continue;
        // Text is exempt from this test because its lines are placed at their natural width and
        // may run outside the item's rectangle. The clip still cuts them.
        if (area && item.kind != DrawItem::Kind::Text &&
            DrawnBounds(item).Intersect(*area).Empty())
            continue;
        if (!SetClip(item.clip, vp)) continue;
        switch (item.kind) {
            case DrawItem::Kind::Rect:
                DrawRect(item, vp);
                break;
            case DrawItem::Kind::Sprite:
            case DrawItem::Kind::Texture:
                DrawImage(item, vp);
                break;
            case DrawItem::Kind::Text:
                DrawText(item, vp);
                break;
        }
        ++stats.items;
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    // Sweeping after the items are drawn means lines used in this pass carry the current frame
    // number and stay.
    if (frame % kSweepEvery == 0) Evict();
    stats.cachedTextures = images.size();
    stats.cachedLines = lines.size();
}

// The clip is always set, at least to the canvas, so nothing spills into the letterbox;
// false when nothing of it is left to draw in.
bool SdlRenderer::SetClip(const Rect& worldClip, const Viewport& vp) {
    Rect c = worldClip.Intersect(Rect::Canvas());
    float x0 = vp.offsetX + vp.scale * (c.x + kCanvasWidth / 2);
    float y0 = vp.offsetY + vp.scale * (kCanvasHeight / 2 - (c.y + c.h));
    SDL_Rect r;
    r.x = static_cast<int>(std::lround(x0));
    r.y = static_cast<int>(std::lround(y0));
    // Both edges are rounded, not the width, so clips that touch leave no gap: 10.4 wide 5.3 runs
    // from 10 to 16, and a neighbour starting at 15.7 also starts at 16.
    r.w = static_cast<int>(std::lround(x0 + vp.scale * c.w)) - r.x;
    r.h = static_cast<int>(std::lround(y0 + vp.scale * c.h)) - r.y;
    if (limited) {
        SDL_Rect cut{limit[0], limit[1], limit[2], limit[3]}, both;
        if (!SDL_IntersectRect(&r, &cut, &both)) return false;
        r = both;
    }
    SDL_RenderSetClipRect(renderer, &r);
    return true;
}

void SdlRenderer::DrawRect(const DrawItem& item, const Viewport& vp) {
    // The item's transform applies first, then world to output. A null texture asks DrawQuad for a
    // plain fill.
    DrawQuad(nullptr, WorldToOutput(vp) * item.transform, item.rect, item.color);
}

void SdlRenderer::DrawImage(const DrawItem& item, const Viewport& vp) {
    if (!item.image || item.image->Empty()) return;  // a missing sprite is reported upstream
    const CachedImage* cached = ImageTexture(item.image);
    // Null means the upload failed. Nothing was cached, so the next pass tries again.
    if (cached)
        DrawQuad(cached->texture, WorldToOutput(vp) * item.transform, item.rect, item.color,
                 cached->opaque);
}

// Label lines placed as Label lays them out for link taps (TextBlockTop), each aligned
// within the rectangle's width.
void SdlRenderer::DrawText(const DrawItem& item, const Viewport& vp) {
    if (!text || item.text.empty() || item.fontSize <= 0) return;
    Affine toOutput = WorldToOutput(vp) * item.transform;
    // The length of the transformed y step gives output pixels per local unit, whatever the
    // rotation. Rasterising at that size keeps glyphs sharp: font size 20 at 1.5 gives 30 pixels,
    // and each texture pixel then spans 20 / 30 units.
    float outputPerUnit = std::sqrt(toOutput.c * toOutput.c + toOutput.d * toOutput.d);
    int pixelSize = static_cast<int>(std::lround(item.fontSize * outputPerUnit));
    if (pixelSize < 1) return;
    pixelSize = std::min(pixelSize, kMaxTextPixels);
    // Taken after the cap, so text above the limit keeps its size on screen and only loses
    // sharpness.
    float unitsPerPixel = item.fontSize / static_cast<float>(pixelSize);

    const Rect& r = item.rect;
    float lh = item.fontSize * item.lineHeight;
    int count = 1 + static_cast<int>(std::count(item.text.begin(), item.text.end(), '\n'));
    float top = TextBlockTop(r, count, item.fontSize, item.lineHeight, item.valign);

    std::string_view all(item.text);
    std::size_t begin = 0;
    for (int i = 0; i < count; ++i) {
        // The last line has no newline, so npos is cut to the text's length. For "ab\n" count is
        // 2, and the second line starts at the end and is empty.
        std::size_t end = std::min(all.find('\n', begin), all.size());
        std::string line(all.substr(begin, end - begin));
        begin = end + 1;
        // An empty line draws nothing, but i still advances, so it keeps its height in the block.
        if (line.empty()) continue;
        const CachedLine* cached = LineTexture(line, pixelSize);
        if (!cached) continue;
        float w = cached->width * unitsPerPixel, h = cached->height * unitsPerPixel;
        float x = item.align == TextAlign::Left    ? r.x
                  : item.align == TextAlign::Right ? r.x + r.w - w
                                                   : r.x + (r.w - w) / 2;
        // Lines step downwards, which is towards smaller y: with top 100 and lh 24 the centres are
        // 88 and 64.
        float lineCentre = top - lh * static_cast<float>(i) - lh / 2;
        DrawQuad(cached->texture, toOutput, {x, lineCentre - h / 2, w, h}, item.color);
    }
}

// A rectangle of local space through `toOutput`. Rotations, scales and mirrors go through
// SDL_RenderCopyEx (which the software renderer filters); only a skewed transform falls
// back to triangles.
void SdlRenderer::DrawQuad(SDL_Texture* texture, const Affine& m, Rect r, Color color,
                           bool opaque) {
    if (r.Empty()) return;
    Uint8 cr = Channel(color.r), cg = Channel(color.g), cb = Channel(color.b),
          ca = Channel(color.a);
    Vec2 u{m.a, m.b};    // output step per local unit along x
    Vec2 v{-m.c, -m.d};  // output step per local unit downwards (the image's rows)
    // For an unturned item at scale s, u is (s, 0) and v is (0, s), so the lengths are the scales
    // along the two sides. A zero length means the rectangle has collapsed to a line or point.
    float su = std::hypot(u.x, u.y), sv = std::hypot(v.x, v.y);
    if (su <= 0 || sv <= 0) return;
    float dot = u.x * v.x + u.y * v.y;
    Vec2 centre = m.Apply({r.x + r.w / 2, r.y + r.h / 2});

    // Perpendicular sides have a dot product of zero. Multiplying by both lengths makes the
    // tolerance one of angle, about 0.06 degrees, independent of scale.
    if (std::fabs(dot) > 1e-3f * su * sv) {  // skewed: two triangles
        SDL_Color col{cr, cg, cb, ca};
        // Corners run top left, top right, bottom right, bottom left, matching the texture
        // coordinates; the two triangles share the diagonal from 0 to 2.
        Vec2 corners[4] = {m.Apply({r.x, r.y + r.h}), m.Apply({r.x + r.w, r.y + r.h}),
                           m.Apply({r.x + r.w, r.y}), m.Apply({r.x, r.y})};
        SDL_FPoint tex[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        SDL_Vertex verts[4];
        for (int i = 0; i < 4; ++i) verts[i] = {{corners[i].x, corners[i].y}, col, tex[i]};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, texture, verts, 4, indices, 6);
        return;
    }

    float w = r.w * su, h = r.h * sv;
    // The box as it would lie unturned about the same centre; SDL turns it around that point.
    SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
    double angle = std::atan2(u.y, u.x) * 180.0 / kPi;  // clockwise on screen, as SDL counts
    // The cross product is positive for plain rotations and scales, and turns negative when one
    // axis is reversed.
    bool mirrored = u.x * v.y - u.y * v.x < 0;
    bool straight = !mirrored && std::fabs(angle) < 1e-3;

    if (!texture) {
        SDL_SetRenderDrawColor(renderer, cr, cg, cb, ca);
        // A solid box turned by 180 degrees covers the same pixels, so the cheaper fill serves
        // here too.
        if (straight || std::fabs(std::fabs(angle) - 180.0) < 1e-3) {
            SDL_RenderFillRectF(renderer, &dst);
            return;
        }
        // A turned rectangle: its four corners as triangles.
        SDL_Color col{cr, cg, cb, ca};
        Vec2 corners[4] = {m.Apply({r.x, r.y + r.h}), m.Apply({r.x + r.w, r.y + r.h}),
                           m.Apply({r.x + r.w, r.y}), m.Apply({r.x, r.y})};
        SDL_Vertex verts[4];
        for (int i = 0; i < 4; ++i) verts[i] = {{corners[i].x, corners[i].y}, col, {0, 0}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, nullptr, verts, 4, indices, 6);
        return;
    }

    // Set on every draw because a cached texture is shared by items of different colours and keeps
    // the last values given.
    SDL_SetTextureColorMod(texture, cr, cg, cb);
    SDL_SetTextureAlphaMod(texture, ca);
    // An opaque image at full opacity covers what is below: a copy, not a blend (the
    // backgrounds, the board), which the software renderer does many times faster.
    SDL_SetTextureBlendMode(texture,
                            opaque && ca == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (straight) {
        SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        return;
    }
    SDL_FPoint pivot{w / 2, h / 2};
    // One flip covers both mirrors, the angle does the rest: a left-right mirror has u = (-s, 0),
    // so angle 180, and a vertical flip followed by a half turn is a horizontal flip.
    SDL_RenderCopyExF(renderer, texture, nullptr, &dst, angle, &pivot,
                      mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

// Serves images and text lines alike. The caller takes over the texture and must destroy it; null
// means SDL refused.
SDL_Texture* SdlRenderer::Upload(const Image& image) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture) {
        spdlog::warn("Cannot upload a {}x{} image: {}", image.width, image.height, SDL_GetError());
        return nullptr;
    }
    // The last argument is the row pitch in bytes: four per pixel, rows tightly packed.
    SDL_UpdateTexture(texture, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++stats.textureUploads;
    return texture;
}

// Keyed by address with a weak reference beside it, so the cache does not keep an image alive.
// Pixels are read only at upload; changing them later in the same Image would not show.
const SdlRenderer::CachedImage* SdlRenderer::ImageTexture(const ImageRef& image) {
    auto it = images.find(image.get());
    if (it != images.end() && it->second.image.lock() != image) {  // the address was reused
        SDL_DestroyTexture(it->second.texture);
        images.erase(it);
        it = images.end();
    }
    if (it == images.end()) {
        SDL_Texture* texture = Upload(*image);
        if (!texture) return nullptr;
        // Scans the alpha bytes (3, 7, 11, ...) once per upload and stops at the first that is not
        // 255. DrawQuad uses the result to choose copying over blending.
        bool opaque = true;
        for (std::size_t i = 3; i < image->rgba.size() && opaque; i += 4)
            opaque = image->rgba[i] == 255;
        it = images.emplace(image.get(), CachedImage{image, texture, frame, opaque}).first;
    }
    it->second.lastFrame = frame;
    return &it->second;
}

const SdlRenderer::CachedLine* SdlRenderer::LineTexture(const std::string& line, int pixelSize) {
    std::string key = std::to_string(pixelSize);
    // The separator keeps keys apart: without it size 1 with "2a" and size 12 with "a" would both
    // be "12a". Colour is left out because it is applied when drawing, so one texture serves every
    // colour.
    key += '\x1f';
    key += line;
    auto it = lines.find(key);
    if (it == lines.end()) {
        Image img = text->RenderLine(line, pixelSize);
        ++stats.textRenders;
        // An empty result is not cached, so such a line is rendered again each time it is drawn.
        if (img.Empty()) return nullptr;
        SDL_Texture* texture = Upload(img);
        if (!texture) return nullptr;
        it = lines.emplace(std::move(key), CachedLine{texture, img.width, img.height, frame}).first;
    }
    it->second.lastFrame = frame;
    return &it->second;
}

void SdlRenderer::Evict() {
    // Images leave when their last owner is gone, however recently they were drawn; lines have no
    // owner and leave by age. The maps hold raw texture pointers, so each must be destroyed before
    // its entry is erased.
    std::erase_if(images, [](auto& entry) {
        if (!entry.second.image.expired()) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
    std::erase_if(lines, [this](auto& entry) {
        if (frame - entry.second.lastFrame < kLineUnusedFrames) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
}

void InstallLabelMeasurer(TextRasterizer* t) {
    if (!t) {
        SetTextMeasurer({});
        return;
    }
    // The lambda keeps the raw pointer, so the rasterizer must outlive its use as measurer; call
    // this with null before destroying it.
    SetTextMeasurer(
        [t](std::string_view utf8, float fontSize) { return t->Width(utf8, fontSize); });
}

}  // namespace platform
