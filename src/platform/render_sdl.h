#pragma once
// Executes a draw list through SDL_Renderer: the one drawing pass behind the window and
// behind the off-screen screenshots.
//
//   SdlRenderer r(sdlRenderer, &text);  // text may be null: labels are then left out
//   r.Draw(list, Viewport::Fit(outputWidth, outputHeight));
//
// Sprites and textures are uploaded once per image and kept while the image lives; label
// lines are rendered once per (text, pixel size) and kept while they are drawn. Items are
// tinted by their colour (alpha included), placed by their transform (translation,
// rotation, scale, mirroring) and cut to their clip rectangle. The canvas is letterboxed:
// what falls outside it is never drawn.
//
// This header names SDL's renderer type only; it includes no SDL header.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/draw_list.h"
#include "platform/geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class TextRasterizer;

// Where the 720 x 1280 canvas lands in the output: output pixel = offset + scale * canvas
// pixel.
struct Viewport {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    int outputWidth = static_cast<int>(kCanvasWidth);
    int outputHeight = static_cast<int>(kCanvasHeight);

    // The largest centred canvas that fits the output (letterbox or pillarbox).
    static Viewport Fit(int outputWidth, int outputHeight);
    Vec2 CanvasToOutput(Vec2 canvas) const {
        return {offsetX + scale * canvas.x, offsetY + scale * canvas.y};
    }
    Vec2 OutputToCanvas(Vec2 output) const {
        return {(output.x - offsetX) / scale, (output.y - offsetY) / scale};
    }
};

struct RenderStats {
    int items = 0;           // drawn this frame
    int textureUploads = 0;  // this frame
    int textRenders = 0;     // label lines rasterized this frame
    std::size_t cachedTextures = 0;
    std::size_t cachedLines = 0;
};

class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, TextRasterizer* text);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the output to `background` (the letterbox bars too) and draws the list.
    void Draw(const DrawList& list, const Viewport& viewport, Color background = Color::Black());
    // Redraws only what falls in `area` (world space), leaving the rest of the output as it
    // is: for outputs that keep their pixels between frames (a software window surface).
    // The pixels inside come out as a whole Draw would make them.
    void DrawArea(const DrawList& list, const Viewport& viewport, const Rect& area,
                  Color background = Color::Black());
    const RenderStats& Stats() const { return stats; }
    // Drops every uploaded texture (their SDL renderer is about to go away).
    void ReleaseTextures();
    // Drops now the textures of images that are gone (else swept every 60 frames).
    void DropUnusedTextures() { Evict(); }

private:
    struct CachedImage {
        std::weak_ptr<const Image> image;  // an address is reused once its image is gone
        SDL_Texture* texture = nullptr;
        std::uint64_t lastFrame = 0;
        bool opaque = false;  // every pixel has alpha 255: drawn without blending when it can
    };
    struct CachedLine {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastFrame = 0;
    };

    void DrawRect(const DrawItem& item, const Viewport& vp);
    void DrawImage(const DrawItem& item, const Viewport& vp);
    void DrawText(const DrawItem& item, const Viewport& vp);
    void DrawQuad(SDL_Texture* texture, const Affine& toOutput, Rect local, Color color,
                  bool opaque = false);
    void DrawItems(const DrawList& list, const Viewport& vp, const Rect* area);
    bool SetClip(const Rect& worldClip, const Viewport& vp);
    const CachedImage* ImageTexture(const ImageRef& image);
    const CachedLine* LineTexture(const std::string& line, int pixelSize);
    SDL_Texture* Upload(const Image& image);
    void Evict();

    SDL_Renderer* renderer;
    TextRasterizer* text;
    std::unordered_map<const Image*, CachedImage> images;
    std::unordered_map<std::string, CachedLine> lines;
    std::uint64_t frame = 0;
    RenderStats stats;
    bool limited = false;  // DrawArea: every clip is cut to `limit`
    int limit[4] = {0, 0, 0, 0};  // x, y, w, h in output pixels
};

// Installs `text` as the measurer of every Label, so layout and drawing agree. The
// rasterizer must outlive the installation; null goes back to the estimate.
void InstallLabelMeasurer(TextRasterizer* text);

}  // namespace platform
