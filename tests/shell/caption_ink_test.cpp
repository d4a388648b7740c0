// Button captions are read against the face they sit on, as the face is drawn: a face on
// which white reads below 2.5:1 (gold, grey, the lit choice) gets the dark dialog ink, which
// reads at least 4.5:1 there; the others keep white. The ink follows the face when a choice
// is marked.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "art/art.h"
#include "platform/font.h"
#include "shell/ui_build.h"

namespace {

namespace ui = shell::ui;

platform::FontSet& Fonts() {
    static std::unique_ptr<platform::FontSet> fonts = [] {
        std::string error;
        auto f = platform::FontSet::Open(&error);
        if (!f) {
            std::fprintf(stderr, "cannot open the fonts: %s\n", error.c_str());
            std::abort();
        }
        return f;
    }();
    return *fonts;
}

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(double r, double g, double b) {
    return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The mean luminance of the opaque pixels in the middle of the face, where a caption sits.
double FaceLuminance(const platform::Image& img) {
    double sum = 0;
    int count = 0;
    for (int y = img.height * 3 / 10; y < img.height * 6 / 10; ++y)
        for (int x = img.width / 4; x < img.width * 3 / 4; ++x) {
            const std::uint8_t* p = img.At(x, y);
            if (p[3] < 250) continue;
            sum += Luminance(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
            ++count;
        }
    return count ? sum / count : 0;
}

double InkLuminance(platform::Color c) {
    return Luminance(c.r, c.g, c.b);
}

TEST(CaptionInk, IsDarkWhereWhiteCannotBeReadAndReadableOnEveryCaptionedFace) {
    const double white = InkLuminance(platform::Color::White());
    const double dark = InkLuminance(ui::kDialogInk);
    int faces = 0, darkFaces = 0;
    for (const art::SpriteSpec& sprite : art::SpriteSpecs()) {
        const std::string& name = sprite.name;
        // The lacquer buttons of every colour and size, and the choice pills.
        const bool lacquer =
            name.starts_with("btn_") && (name.ends_with("_l") || name.ends_with("_m") ||
                                         name.ends_with("_s") || name.starts_with("btn_2_"));
        if (!lacquer || name.starts_with("btn_icon")) continue;
        ++faces;
        const double face = FaceLuminance(art::DrawSprite(name, Fonts()));
        const double onWhite = Contrast(face, white), onDark = Contrast(face, dark);
        const platform::Color ink = ui::CaptionInk(name);
        if (onWhite < 2.5) {
            ++darkFaces;
            EXPECT_EQ(ink, ui::kDialogInk) << name << ": white reads " << onWhite;
            EXPECT_GE(onDark, 4.5) << name;
        } else {
            EXPECT_EQ(ink, platform::Color::White()) << name << ": white reads " << onWhite;
        }
    }
    EXPECT_EQ(faces, 6 * 3 + 2);      // six colours in three sizes, and the two pills
    EXPECT_EQ(darkFaces, 2 * 3 + 1);  // gold and grey, and the lit pill
}

TEST(CaptionInk, FollowsTheFaceWhenAChoiceIsMarked) {
    platform::Node root("root");
    platform::Button* on = ui::AddButton(root, "on", "btn_2_inactive", {0, 0}, {150, 64}, "On");
    platform::Button* plain = ui::AddButton(root, "plain", "btn_2_inactive", {0, 0}, {150, 64});
    const platform::Color unmarked = on->TextLabel().color;
    ui::SetFace(*on, "btn_2_active");
    EXPECT_EQ(on->spriteName, "btn_2_active");
    EXPECT_EQ(on->TextLabel().color, ui::CaptionInk("btn_2_active"));
    EXPECT_NE(on->TextLabel().color, unmarked);
    ui::SetFace(*on, "btn_2_inactive");
    EXPECT_EQ(on->TextLabel().color, unmarked);
    // A button without a caption only changes its face.
    ui::SetFace(*plain, "btn_2_active");
    EXPECT_EQ(plain->spriteName, "btn_2_active");
    EXPECT_EQ(plain->FindChild("Label"), nullptr);
}

}  // namespace
