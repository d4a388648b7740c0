#include "app/presentation.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "art/art.h"
#include "platform/application.h"
#include "platform/draw_list.h"
#include "platform/render_offscreen.h"
#include "platform/render_sdl.h"
#include "platform/render_text.h"
#include "platform/sdl_window.h"
#include "shell/script_hooks.h"

namespace app {

namespace {
constexpr unsigned kArtThreads = 4;
}  // namespace

Presentation::Presentation(platform::Application& application, std::filesystem::path assetsDir)
    : app(application), assets(std::move(assetsDir)) {}

Presentation::~Presentation() {
    shell::ScriptHooks::Get().screenshot = nullptr;
    if (text) platform::InstallLabelMeasurer(nullptr);
}

bool Presentation::OpenFonts(std::string* error) {
    if (!text && prepareError.empty()) {
        text = platform::TextRasterizer::Open(&prepareError);
        if (!text) prepareError = "fonts: " + prepareError;
    }
    if (!text && error) *error = prepareError;
    return text != nullptr;
}

// The sprites are independent drawings and the font set may be shared by threads, so they
// are drawn on a few threads at once; the catalogue is filled on this one.
bool Presentation::PrepareArt(std::string* error) {
    if (!OpenFonts(error)) return false;
    if (prepared) return true;
    prepared = true;
    const auto& specs = art::SpriteSpecs();
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kArtThreads);
    std::vector<platform::Image> images(specs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < specs.size(); i = next++)
            images[i] = art::DrawSprite(specs[i].name, text->Fonts());
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < specs.size(); ++i)
        app.Sprites().Add(specs[i].name,
                          std::make_shared<const platform::Image>(std::move(images[i])));
    platform::InstallLabelMeasurer(text.get());
    return true;
}

void Presentation::InstallOffscreenScreenshots() {
    shell::ScriptHooks::Get().screenshot = [this](const std::string& file, std::string& why) {
        return OffscreenScreenshot(file, &why);
    };
}

bool Presentation::OffscreenScreenshot(const std::string& file, std::string* error) {
    // A file that cannot be written is reported before the sprites are drawn for it.
    std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (error) *error = "no folder " + folder.string() + " to write " + file + " in";
        return false;
    }
    if (!PrepareArt(error)) return false;
    if (!offscreen) {
        offscreen = platform::OffscreenRenderer::Create(text.get(), error);
        if (!offscreen) return false;
    }
    return offscreen->Screenshot(platform::BuildDrawList(app.World(), &app.Sprites()), file, error);
}

bool Presentation::OpenWindow(const platform::WindowOptions& options, std::string* error) {
    if (!OpenFonts(error)) return false;
    window = platform::SdlWindow::Open(options, text.get(), error);  // fails fast without a display
    if (!window || !PrepareArt(error)) return false;
    shell::ScriptHooks::Get().screenshot = [this](const std::string& file, std::string& why) {
        return window->Screenshot(app, file, &why);
    };
    return true;
}

}  // namespace app
