#pragma once
// The drawing pass into memory: SDL's software renderer on a 720 x 1280 surface. It needs
// no display, so `screenshot FILE` works headless with no X server; the window's own
// renderer runs the very same pass (SdlRenderer).

#include <memory>
#include <string>

#include "platform/draw_list.h"
#include "platform/image.h"

namespace platform {

class TextRasterizer;
class SdlRenderer;

class OffscreenRenderer {
public:
    // Null with a reason in *error when SDL cannot make the surface or its renderer.
    static std::unique_ptr<OffscreenRenderer> Create(TextRasterizer* text, std::string* error,
                                                     int width = 720, int height = 1280);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws the list over a black background; the result stays until the next Render.
    void Render(const DrawList& list);
    // The last rendered frame, opaque RGBA.
    Image Pixels() const;
    // Render, then write a PNG (atomically); false with a reason in *error.
    bool Screenshot(const DrawList& list, const std::string& path, std::string* error);
    SdlRenderer& Renderer() { return *renderer; }

private:
    struct Impl;
    explicit OffscreenRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
    SdlRenderer* renderer = nullptr;  // owned by impl
};

}  // namespace platform
