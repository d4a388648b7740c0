#include "app/presentation.h"

#include <spdlog/spdlog.h>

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
// The slowest sprites of the page the main menu leads to (the match): drawn on a worker
// once the first frame is up, so opening the match does not wait for them, and kept.
constexpr const char* kDrawnAhead[] = {"board", "bg_game"};
}  // namespace

Presentation::Presentation(platform::Application& application, std::filesystem::path assetsDir)
    : app(application), assets(std::move(assetsDir)) {}

Presentation::~Presentation() {
    if (ahead.joinable()) ahead.join();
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

// The sprites are drawn when a frame first shows them (several at once, see
// BuildDrawList), so the first page appears once its own sprites are drawn.
bool Presentation::PrepareArt(std::string* error) {
    if (!OpenFonts(error)) return false;
    if (prepared) return true;
    prepared = true;
    art::AddRecipes(app.Sprites(), text->Fonts());
    for (const char* name : kDrawnAhead) app.Sprites().Pin(name);
    platform::InstallLabelMeasurer(text.get());
    return true;
}

void Presentation::DrawAheadInBackground() {
    if (!prepared || ahead.joinable()) return;
    ahead = std::thread([this] {
        std::vector<std::string> names(std::begin(kDrawnAhead), std::end(kDrawnAhead));
        app.Sprites().Prepare(names, 1);
    });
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
