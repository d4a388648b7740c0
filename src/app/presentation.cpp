#include "app/presentation.h"

#include <spdlog/spdlog.h>

#include "art/art.h"
#include "platform/application.h"
#include "platform/draw_list.h"
#include "platform/render_offscreen.h"
#include "platform/render_sdl.h"
#include "platform/render_text.h"
#include "platform/sdl_window.h"
#include "shell/script_hooks.h"

namespace app {

Presentation::Presentation(platform::Application& application, std::filesystem::path assetsDir)
    : app(application), assets(std::move(assetsDir)) {}

Presentation::~Presentation() {
    shell::ScriptHooks::Get().screenshot = nullptr;
    if (text) platform::InstallLabelMeasurer(nullptr);
}

bool Presentation::PrepareArt(std::string* error) {
    if (!prepared) {
        prepared = true;
        text = platform::TextRasterizer::Open(&prepareError);
        if (text) {
            art::FillCatalogue(app.Sprites(), text->Fonts());
            platform::InstallLabelMeasurer(text.get());
        } else {
            prepareError = "fonts: " + prepareError;
        }
    }
    if (!text && error) *error = prepareError;
    return text != nullptr;
}

void Presentation::InstallOffscreenScreenshots() {
    shell::ScriptHooks::Get().screenshot = [this](const std::string& file, std::string& why) {
        return OffscreenScreenshot(file, &why);
    };
}

bool Presentation::OffscreenScreenshot(const std::string& file, std::string* error) {
    if (!PrepareArt(error)) return false;
    if (!offscreen) {
        offscreen = platform::OffscreenRenderer::Create(text.get(), error);
        if (!offscreen) return false;
    }
    return offscreen->Screenshot(platform::BuildDrawList(app.World(), &app.Sprites()), file, error);
}

bool Presentation::OpenWindow(const platform::WindowOptions& options, std::string* error) {
    if (!PrepareArt(error)) return false;
    window = platform::SdlWindow::Open(options, text.get(), error);
    if (!window) return false;
    shell::ScriptHooks::Get().screenshot = [this](const std::string& file, std::string& why) {
        return window->Screenshot(app, file, &why);
    };
    return true;
}

}  // namespace app
