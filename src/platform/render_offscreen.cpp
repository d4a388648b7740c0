/*
 * Renders a DrawList into an SDL surface in memory and hands the frame back as an Image or a PNG
 * file. Create builds a chain of surface, software renderer and SdlRenderer, each drawing through
 * the one before, and ~Impl takes it down in reverse. Render fills the surface, Pixels copies out
 * what the last Render left there, and Screenshot runs both before writing.
 */
#include "platform/render_offscreen.h"

#include <SDL.h>

#include <cstring>

#include "platform/png.h"
#include "platform/render_sdl.h"

namespace platform {

struct OffscreenRenderer::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    Viewport viewport;

    ~Impl() {
        renderer.reset();  // its textures belong to `sdl`
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
};

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(TextRasterizer* text,
                                                             std::string* error, int width,
                                                             int height) {
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!impl->surface) {
        if (error) *error = std::string("cannot make an off-screen surface: ") + SDL_GetError();
        return nullptr;
    }
    impl->sdl = SDL_CreateSoftwareRenderer(impl->surface);
    // Returning early leaks nothing: impl goes out of scope and ~Impl frees the surface, skipping
    // what was not made.
    if (!impl->sdl) {
        if (error) *error = std::string("cannot make a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    impl->renderer = std::make_unique<SdlRenderer>(impl->sdl, text);
    impl->viewport = Viewport::Fit(width, height);
    return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(impl)));
}

// Members initialise in declaration order, so impl already holds the moved pointer when renderer
// is read from it.
OffscreenRenderer::OffscreenRenderer(std::unique_ptr<Impl> i)
    : impl(std::move(i)), renderer(impl->renderer.get()) {}

OffscreenRenderer::~OffscreenRenderer() = default;

void OffscreenRenderer::Render(const DrawList& list) {
    impl->renderer->Draw(list, impl->viewport);
    // SDL may queue draw calls; without the flush Pixels could copy a surface that lacks the
    // latest items.
    SDL_RenderFlush(impl->sdl);
}

Image OffscreenRenderer::Pixels() const {
    SDL_Surface* s = impl->surface;
    Image img(s->w, s->h);
    SDL_LockSurface(s);
    // Copied row by row because the surface's pitch may exceed width * 4.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(img.At(0, y), static_cast<const Uint8*>(s->pixels) + y * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    SDL_UnlockSurface(s);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // a frame is opaque
    return img;
}

bool OffscreenRenderer::Screenshot(const DrawList& list, const std::string& path,
                                   std::string* error) {
    Render(list);
    return WritePngFile(path, Pixels(), error);
}

}  // namespace platform
