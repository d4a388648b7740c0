// The real window under a private Xvfb: clicks sent through SDL's event queue reach the
// canvas at every window size, Escape is the back key, closing quits, a file dropped on the
// window reaches the photo picker, and a capture of the window matches the off-screen frame
// of the same tree.

#include "platform/sdl_window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <iostream>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/device_desktop.h"
#include "platform/label.h"
#include "platform/png.h"
#include "platform/render_offscreen.h"
#include "platform/render_sdl.h"
#include "platform/render_text.h"
#include "platform/sprite.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

// SDL's video start-up keeps a D-Bus connection, and the GL driver caches of its own, for
// the rest of the process; LeakSanitizer would report them at exit in the sanitizer build.
// Only those libraries' own allocations are excused. The driver unloads itself when the
// window closes, and a leak in an unloaded library has no name to be excused by, so the
// sanitizer build keeps it loaded.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libLLVM\n";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

namespace platform::test {
namespace {

class Backable final : public Node {
public:
    int backs = 0;
    bool OnBack() override {
        ++backs;
        return true;
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.Installed()) GTEST_SKIP() << xvfb.Why();
        ASSERT_TRUE(xvfb.Available()) << xvfb.Why();
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        if (kSanitized)
            for (const char* lib : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                    "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
                dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        std::string error;
        text = TextRasterizer::Open(&error);
        ASSERT_TRUE(text) << error;
        InstallLabelMeasurer(text.get());
    }
    void TearDown() override {
        window.reset();
        InstallLabelMeasurer(nullptr);
    }
    void OpenWindow(int w, int h) {
        WindowOptions options;
        options.width = w;
        options.height = h;
        std::string error;
        window = SdlWindow::Open(options, text.get(), &error);
        ASSERT_TRUE(window) << error;
    }
    // One frame of 1/60 s on the virtual clock, events included.
    bool Frame() {
        clock.Advance(1.0 / 60);
        return window->Frame(app);
    }
    Button* AddButton(const char* name, Vec3 position, int* clicks) {
        auto* b = app.World().Add<Button>(name);
        b->size = {120, 80};
        b->position = position;
        b->AddClickListener([clicks] { ++*clicks; });
        return b;
    }

    testing_support::Xvfb xvfb;
    VirtualClock clock;
    Application app{clock};
    std::unique_ptr<TextRasterizer> text;
    std::unique_ptr<SdlWindow> window;
};

TEST_F(WindowTest, OpensAtTheDefaultSizeAndShowsFrames) {
    OpenWindow(WindowOptions{}.width, WindowOptions{}.height);
    EXPECT_EQ(window->Width(), 540);
    EXPECT_EQ(window->Height(), 960);
    int shown = 0;
    window->OnFirstFrame([&] { ++shown; });
    ASSERT_TRUE(Frame());
    EXPECT_EQ(window->FramesPresented(), 1u);
    // A frame that shows what the screen shows already is neither drawn nor presented.
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    EXPECT_EQ(window->FramesPresented(), 1u);
    auto* patch = app.World().Add<ColorRect>("Patch", Color{1, 0, 0, 1});
    patch->size = {100, 100};
    ASSERT_TRUE(Frame());
    EXPECT_EQ(window->FramesPresented(), 2u);
    patch->position = {40, 0, 0};
    ASSERT_TRUE(Frame());
    EXPECT_EQ(window->FramesPresented(), 3u);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(window->FramesPresented(), 3u);
    EXPECT_EQ(shown, 1);
}

struct WindowSize {
    int w, h;
};

class WindowClickTest : public WindowTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(WindowClickTest, ClicksThroughTheEventQueueHitTheCanvasNode) {
    OpenWindow(GetParam().w, GetParam().h);
    int left = 0, right = 0;
    AddButton("Left", {-200, 400, 0}, &left);    // canvas (160, 240)
    AddButton("Right", {200, -400, 0}, &right);  // canvas (560, 1040)
    ASSERT_TRUE(Frame());
    window->PushClick({160, 240});
    ASSERT_TRUE(Frame());
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
    window->PushClick({560, 1040});
    window->PushClick({360, 640});  // nothing there
    ASSERT_TRUE(Frame());
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
    // The window point of a canvas point maps back to it.
    Vec2 w = window->CanvasToWindow({560, 1040});
    Vec2 c = window->WindowToCanvas(w);
    EXPECT_NEAR(c.x, 560, 0.01);
    EXPECT_NEAR(c.y, 1040, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowClickTest,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{720, 1280},
                                           WindowSize{1000, 960},   // bars left and right
                                           WindowSize{540, 1200}),  // bars above and below
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

// A finger on a touch screen: SDL reports it in parts of the window's size.
void PushFinger(std::uint32_t type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

TEST_F(WindowTest, AFingerTapsLikeTheMouseAndASecondFingerIsIgnored) {
    OpenWindow(540, 960);
    int left = 0, right = 0;
    AddButton("Left", {-200, 400, 0}, &left);    // canvas (160, 240): window (120, 180)
    AddButton("Right", {200, -400, 0}, &right);  // canvas (560, 1040): window (420, 780)
    ASSERT_TRUE(Frame());
    PushFinger(SDL_FINGERDOWN, 7, 120.0f / 540, 180.0f / 960);
    PushFinger(SDL_FINGERDOWN, 8, 420.0f / 540, 780.0f / 960);  // a second finger
    PushFinger(SDL_FINGERUP, 8, 420.0f / 540, 780.0f / 960);
    PushFinger(SDL_FINGERUP, 7, 120.0f / 540, 180.0f / 960);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
    // A finger that slides off the button before it lifts does not click it.
    PushFinger(SDL_FINGERDOWN, 9, 420.0f / 540, 780.0f / 960);
    PushFinger(SDL_FINGERMOTION, 9, 270.0f / 540, 480.0f / 960);
    PushFinger(SDL_FINGERUP, 9, 270.0f / 540, 480.0f / 960);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(right, 0);
}

TEST_F(WindowTest, EscapeIsTheBackKeyAndClosingQuits) {
    OpenWindow(540, 960);
    auto* page = app.World().Add<Backable>("Page");
    ASSERT_TRUE(Frame());
    window->PushBackKey();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(page->backs, 1);
    window->PushQuit();
    EXPECT_FALSE(Frame()) << "a closed window ends the loop";
}

// A drop as the window system delivers it: SDL owns a copy of the path until it is polled.
void PushDrop(std::uint32_t type, const std::string& path) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = SDL_strdup(path.c_str());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(WindowTest, AFileDroppedOnTheWindowIsThePickedPhoto) {
    OpenWindow(540, 960);
    testing_support::TempDir dir;
    DesktopDeviceConfig config;
    config.dataDir = dir.Path();
    DesktopDevice device(config);
    std::vector<std::string> delivered;
    device.SetPhotoReceiver([&](const std::string& receiver, const std::string& path) {
        delivered.push_back(receiver + " " + path);
    });
    window->OnFileDropped([&](const std::string& path) { device.PickPhoto(path); });

    Image photo(4, 3);
    std::string error;
    std::string good = (dir / "me.png").string(), bad = (dir / "notes.png").string();
    ASSERT_TRUE(WritePngFile(good, photo, &error)) << error;
    testing_support::WriteFile(dir / "notes.png", "not an image");

    PushDrop(SDL_DROPFILE, good);  // nobody asked: ignored
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(delivered.empty());

    device.BrowsePhoto("GUISettings");
    PushDrop(SDL_DROPTEXT, good);  // a dragged text is not a file
    PushDrop(SDL_DROPFILE, bad);
    PushDrop(SDL_DROPFILE, (dir / "missing.png").string());
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(device.PhotoRequested()) << "a refused file leaves the picker open";

    window->PushFileDrop(good);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(delivered, (std::vector<std::string>{"GUISettings " + good}));
    EXPECT_FALSE(device.PhotoRequested());
}

TEST_F(WindowTest, RunEndsWhenTheGameQuits) {
    OpenWindow(540, 960);
    RealClock real;
    Application live(real);
    live.Tasks().After(live.Life(), 0.2, [&] { live.Quit(); });
    window->Run(live);
    EXPECT_TRUE(live.QuitRequested());
    EXPECT_GE(live.FrameCount(), 2u);  // stepped on while nothing was shown anew
    EXPECT_EQ(window->FramesPresented(), 1u);
}

// A tree with every kind of item: a background, tinted, faded, turned and mirrored
// sprites, text, a clipped child.
void BuildMixedScene(Application& app) {
    auto checker = std::make_shared<Image>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = checker->At(x, y);
            bool dark = ((x / 16) + (y / 16)) % 2;
            p[0] = dark ? 40 : 230, p[1] = dark ? 90 : 200, p[2] = dark ? 160 : 60, p[3] = 255;
        }
    app.Sprites().Add("checker", checker);
    auto* bg = app.World().Add<ColorRect>("Bg", Color{0.45f, 0.3f, 0.2f, 1});
    bg->size = {720, 1280};
    const char* names[] = {"S0", "S1", "S2", "S3", "S4", "S5"};
    for (int i = 0; i < 6; ++i) {
        auto* s = app.World().Add<Sprite>(names[i], "checker");
        s->SetNativeSize();
        s->position = {-250.0f + i * 100, 300, 0};
        s->rotation = i == 2 ? 180.0f : 0.0f;
        s->scale = i == 3 ? Vec3{-1.5f, 1.5f, 1} : Vec3{1, 1, 1};
        s->color = i == 4 ? Color{1, 0.5f, 0.5f, 1} : Color::White();
        s->opacity = i == 5 ? 0.5f : 1.0f;
    }
    auto* label = app.World().Add<Label>("Title", "楚河 漢界 Hanvel", 56.0f);
    label->size = {700, 80};
    label->position = {0, 450, 0};
    auto* panel = app.World().Add<ColorRect>("Panel", Color{0.1f, 0.1f, 0.1f, 0.8f});
    panel->size = {500, 300};
    panel->position = {0, -200, 0};
}

TEST_F(WindowTest, ACaptureOfTheWindowMatchesTheOffscreenFrame) {
    OpenWindow(720, 1280);
    BuildMixedScene(app);
    ASSERT_TRUE(Frame());
    Image shown = window->Capture(app);
    std::string error;
    auto offscreen = OffscreenRenderer::Create(text.get(), &error);
    ASSERT_TRUE(offscreen) << error;
    offscreen->Render(BuildDrawList(app.World(), &app.Sprites()));
    Image drawn = offscreen->Pixels();
    testing_support::FrameDifference d = testing_support::CompareFrames(shown, drawn, 40);
    ASSERT_TRUE(d.sameSize);
    if (const char* keep = getenv("HANVEL_KEEP_SHOTS")) {  // to look at them
        WritePngFile(std::string(keep) + "/window.png", shown, &error);
        WritePngFile(std::string(keep) + "/offscreen.png", drawn, &error);
    }
    std::cout << d.Describe() << "\n";
    EXPECT_LT(d.meanAbs, 3.0) << d.Describe() << " (renderer " << window->RendererName() << ")";
    EXPECT_LT(d.overTolerance, 0.01) << d.Describe();
    // And the frame is not blank: the brown background and the panel are there.
    EXPECT_GT(shown.At(20, 20)[0], 90);
}

// With no GPU behind the display (Xvfb has no DRI), the window draws in software and
// redraws only what changed: after frames of turning, moving and fading sprites, what the
// window shows is what drawing the whole frame gives.
TEST_F(WindowTest, RedrawingOnlyTheChangedAreaShowsWhatAWholeFrameWould) {
    OpenWindow(540, 960);  // scaled by 0.75: the area's edges fall between pixels
    EXPECT_EQ(window->RendererName(), "software");
    ASSERT_TRUE(window->KeepsPixels());
    BuildMixedScene(app);
    ASSERT_TRUE(Frame());
    Node* turning = app.World().Find("S2");
    Node* moving = app.World().Find("S0");
    Node* fading = app.World().Find("S5");
    Node* panel = app.World().Find("Panel");
    std::uint64_t presented = window->FramesPresented();
    for (int i = 1; i <= 12; ++i) {
        turning->rotation = 180.0f + 7.3f * i;
        moving->position = {-250.0f + 3.7f * i, 300.0f - 11.1f * i, 0};
        fading->opacity = 0.5f + 0.04f * i;
        if (i == 6) panel->position = {13, -190, 0};
        ASSERT_TRUE(Frame());
    }
    EXPECT_EQ(window->FramesPresented(), presented + 12);
    Image screen = window->ReadScreen();
    Image whole = window->Capture(app);
    testing_support::FrameDifference d = testing_support::CompareFrames(screen, whole, 2);
    ASSERT_TRUE(d.sameSize);
    std::cout << d.Describe() << "\n";
    std::string error;
    if (const char* keep = getenv("HANVEL_KEEP_SHOTS")) {
        WritePngFile(std::string(keep) + "/window_areas.png", screen, &error);
        WritePngFile(std::string(keep) + "/window_whole.png", whole, &error);
    }
    EXPECT_LT(d.meanAbs, 0.01) << d.Describe();
    EXPECT_EQ(d.overTolerance, 0) << d.Describe();
}

// Loading another scene lets go of the sprites only the old one showed, once the new one is
// on the screen; going back draws them again.
TEST_F(WindowTest, ASceneLeftBehindFreesTheSpritesOnlyItShowed) {
    OpenWindow(540, 960);
    int drawnOne = 0, drawnShared = 0;
    app.Sprites().AddRecipe("one", 64, 64, [&] {
        ++drawnOne;
        return Image(64, 64);
    });
    app.Sprites().AddRecipe("shared", 32, 32, [&] {
        ++drawnShared;
        return Image(32, 32);
    });
    app.Sprites().AddRecipe("two", 64, 64, [] { return Image(64, 64); });
    auto scene = [](const char* own) {
        return [own](Node& root) {
            root.Add<Sprite>("Own", own)->size = {64, 64};
            root.Add<Sprite>("Shared", "shared")->size = {32, 32};
        };
    };
    app.Scenes().Register("One", scene("one"));
    app.Scenes().Register("Two", scene("two"));
    app.Scenes().LoadNow("One");
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(app.Sprites().FindDrawn("one"));
    app.Scenes().LoadNow("Two");
    ASSERT_TRUE(Frame());
    EXPECT_EQ(app.Sprites().FindDrawn("one"), nullptr);
    EXPECT_TRUE(app.Sprites().FindDrawn("two"));
    EXPECT_TRUE(app.Sprites().FindDrawn("shared"));
    app.Scenes().LoadNow("One");
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(app.Sprites().FindDrawn("one"));
    EXPECT_EQ(drawnOne, 2);
    EXPECT_EQ(drawnShared, 1);
}

TEST_F(WindowTest, ALetterboxedWindowIsCapturedAsTheCanvas) {
    OpenWindow(1000, 960);
    BuildMixedScene(app);
    ASSERT_TRUE(Frame());
    Image shown = window->Capture(app);
    ASSERT_EQ(shown.width, 720);
    ASSERT_EQ(shown.height, 1280);
    EXPECT_GT(shown.At(5, 5)[0], 90) << "the canvas corner, not the black bar";
}

}  // namespace
}  // namespace platform::test
