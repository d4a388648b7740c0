// Widgets: lacquered buttons in six colours and three sizes with their pressed faces,
// toggles, the draw and resign buttons, parchment panels, dialog frames, toasts, tabs,
// sliders, fields and the zone plates.

#include <cmath>
#include <string_view>

#include "art/art.h"
#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

struct ButtonColours {
    const char* name;
    Color top, bottom, rim, base;
};

constexpr ButtonColours kButtonColours[] = {
    {"red", Hex(0xE4573F), Hex(0xA8251A), Hex(0x6E130C), Hex(0x56100A)},
    {"green", Hex(0x5FC88D), Hex(0x2A8755), Hex(0x1A5A37), Hex(0x14452A)},
    {"gold", Hex(0xFFE18F), Hex(0xDFA23A), Hex(0x93620F), Hex(0x714A0B)},
    {"blue", Hex(0x5EA8EA), Hex(0x2B64AE), Hex(0x1B3F77), Hex(0x142F5C)},
    {"wood", Hex(0xD9A56C), Hex(0x9A6233), Hex(0x5C3517), Hex(0x472811)},
    {"grey", Hex(0xC9C9C9), Hex(0x8D8D8D), Hex(0x5A5A5A), Hex(0x454545)},
};

struct ButtonSize {
    const char* name;
    int w, h;
};

constexpr ButtonSize kButtonSizes[] = {{"l", 400, 104}, {"m", 260, 88}, {"s", 180, 72}};

// A raised lacquer button. Pressed, the face sinks onto its base and loses its sheen.
Image Button(int w, int h, const ButtonColours& c, bool pressed) {
    return Supersample(w, h, [&](Image& img, float s) {
        float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
        float m = 3 * s, depth = 6 * s;
        float faceH = H - 2 * m - depth;
        float radius = std::min(faceH * 0.36f, 30 * s);
        Image& body = img;
        Rect base{m, m + depth, W - 2 * m, faceH};
        raster::SoftShadowRoundRect(img, {base.x, base.y + 1.5f * s, base.w, base.h}, radius,
                                    2.5f * s, Hex(0x000000, 0.35f));
        raster::FillRoundRect(body, base, radius, c.base);
        float sink = pressed ? depth * 0.75f : 0;
        Rect face{m, m + sink, W - 2 * m, faceH};
        Color top = pressed ? raster::Darken(c.top, 0.12f) : c.top;
        Color bottom = pressed ? raster::Darken(c.bottom, 0.08f) : c.bottom;
        GlossyRoundRect(body, face, radius, top, bottom, c.rim, 2.2f * s, pressed ? 0.12f : 0.38f);
        // A fine light line inside the rim, like gilt on lacquer.
        Rect gilt{face.x + 5 * s, face.y + 5 * s, face.w - 10 * s, face.h - 10 * s};
        raster::StrokeRoundRect(body, gilt, radius - 5 * s, 1.2f * s,
                                Hex(0xFFF1C8, pressed ? 0.2f : 0.35f));
    });
}

// The on/off toggles of the option bar: a lit gold pill and a dim one.
Image Toggle(bool active) {
    return Supersample(150, 64, [&](Image& img, float s) {
        float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
        Rect r{3 * s, 3 * s, W - 6 * s, H - 8 * s};
        Image body(img.width, img.height);
        if (active) {
            GlossyRoundRect(body, r, r.h / 2, Hex(0xFFE7A0), Hex(0xE0A43C), Hex(0x8E5E12), 2.2f * s,
                            0.4f);
        } else {
            GlossyRoundRect(body, r, r.h / 2, Hex(0x6E5A4A), Hex(0x4A3B30), Hex(0x2E241C), 2.2f * s,
                            0.12f);
        }
        DrawWithShadow(img, body, 0, 0, 0, static_cast<int>(1.5f * s), static_cast<int>(2 * s),
                       0.35f);
    });
}

// The two halves of a red and a black piece meeting: a draw.
void DrawIcon(Image& img, Point c, float r, float alpha) {
    raster::FillCircle(img, {c.x - 0.55f * r, c.y}, r, Hex(0xB1261B, alpha));
    raster::StrokeCircle(img, {c.x - 0.55f * r, c.y}, r, 0.12f * r, Hex(0xFFF1D0, alpha));
    raster::FillCircle(img, {c.x + 0.55f * r, c.y}, r, Hex(0x24211F, alpha));
    raster::StrokeCircle(img, {c.x + 0.55f * r, c.y}, r, 0.12f * r, Hex(0xFFF1D0, alpha));
    raster::DrawLine(img, {c.x - 0.35f * r, c.y - 0.15f * r}, {c.x + 0.35f * r, c.y - 0.15f * r},
                     0.16f * r, Hex(0xFFF1D0, alpha));
    raster::DrawLine(img, {c.x - 0.35f * r, c.y + 0.2f * r}, {c.x + 0.35f * r, c.y + 0.2f * r},
                     0.16f * r, Hex(0xFFF1D0, alpha));
}

// A white flag on a pole: resignation.
void FlagIcon(Image& img, Point c, float r, float alpha) {
    Point foot{c.x - 0.6f * r, c.y + 1.1f * r}, top{c.x - 0.6f * r, c.y - 1.1f * r};
    raster::DrawLine(img, foot, top, 0.14f * r, Hex(0x5B3A1E, alpha));
    std::vector<Point> flag;
    for (int i = 0; i <= 12; ++i) {
        float t = i / 12.f;
        flag.push_back({top.x + t * 1.5f * r, top.y + 0.08f * r + std::sin(t * 6.3f) * 0.12f * r});
    }
    for (int i = 12; i >= 0; --i) {
        float t = i / 12.f;
        flag.push_back(
            {top.x + t * 1.5f * r, top.y + 1.0f * r + std::sin(t * 6.3f + 0.6f) * 0.12f * r});
    }
    raster::FillPolygon(img, flag, Hex(0xFFFFFF, alpha));
    raster::StrokePolyline(img, flag, 0.08f * r, Hex(0xB9B2A5, alpha), true);
    raster::FillCircle(img, top, 0.14f * r, Hex(0xF2C565, alpha));
}

Image MatchButton(bool draw, bool enabled) {
    const ButtonColours& c = enabled ? kButtonColours[draw ? 1 : 0] : kButtonColours[5];
    Image img = Button(207, 84, c, false);
    Image icon = Supersample(207, 84, [&](Image& big, float s) {
        Point centre{big.width / 2.f, big.height / 2.f - 3 * s};
        float a = enabled ? 1.f : 0.55f;
        if (draw)
            DrawIcon(big, centre, 17 * s, a);
        else
            FlagIcon(big, {centre.x + 4 * s, centre.y}, 20 * s, a);
    });
    raster::Draw(img, icon, 0, 0);
    return img;
}

// The match button with its icon on the left and a word beside it.
Image WordedMatchButton(FontSet& fonts, bool draw, bool enabled, const char* word) {
    const ButtonColours& c = enabled ? kButtonColours[draw ? 1 : 0] : kButtonColours[5];
    Image img = Button(207, 84, c, false);
    Image art = Supersample(207, 84, [&](Image& big, float s) {
        const float a = enabled ? 1.f : 0.55f;
        Point icon{46 * s, big.height / 2.f - 3 * s};
        if (draw)
            DrawIcon(big, icon, 14 * s, a);
        else
            FlagIcon(big, {icon.x + 4 * s, icon.y}, 17 * s, a);
        const Color ink = enabled ? Hex(0xFFF6E0) : Hex(0xFFF6E0, 0.6f);
        const int px = static_cast<int>((std::string_view(word).size() > 8 ? 24 : 28) * s);
        fonts.DrawCentred(big, word, 128 * s, big.height / 2.f - 3 * s, px, ink, FontStyle::Bold);
    });
    raster::Draw(img, art, 0, 0);
    return img;
}

// Parchment with a dark wooden rim and a gilt line inside.
void Parchment(Image& img, Rect r, float s, float radius) {
    raster::SoftShadowRoundRect(img, {r.x, r.y + 3 * s, r.w, r.h}, radius, 6 * s,
                                Hex(0x000000, 0.45f));
    raster::FillRoundRect(img, r, radius, Hex(0x6E3D1C));
    Rect rim2{r.x + 3 * s, r.y + 3 * s, r.w - 6 * s, r.h - 6 * s};
    raster::FillRoundRectGradient(img, rim2, radius - 3 * s, Hex(0xA8693A), Hex(0x7C4622));
    Rect in{r.x + 9 * s, r.y + 9 * s, r.w - 18 * s, r.h - 18 * s};
    float rin = radius - 9 * s;
    raster::FillSdf(
        img, in, [&](Point p) { return raster::SdRoundRect(p, in, rin); },
        [&](Point p, float d) {
            float n = raster::Fbm(p.x * 0.05f / s, p.y * 0.012f / s, 3, 5) - 0.5f;
            float t = (p.y - in.y) / in.h;
            Color c = raster::Mix(Hex(0xFCF3DD), Hex(0xEED8AA), t);
            return raster::Darken(c, 0.035f * n + 0.12f * std::max(0.f, 1 + d / (14 * s)));
        });
    Rect gilt{in.x + 8 * s, in.y + 8 * s, in.w - 16 * s, in.h - 16 * s};
    raster::StrokeRoundRect(img, gilt, std::max(2.f, rin - 8 * s), 1.6f * s, Hex(0xC2913D, 0.8f));
    for (int i = 0; i < 4; ++i) {
        Point c{i % 2 ? gilt.x + gilt.w : gilt.x, i / 2 ? gilt.y + gilt.h : gilt.y};
        float k = 7 * s;
        raster::FillPolygon(img, {{c.x, c.y - k}, {c.x + k, c.y}, {c.x, c.y + k}, {c.x - k, c.y}},
                            Hex(0xC2913D));
    }
}

Image Panel(int w, int h) {
    return Supersample(w, h, [&](Image& img, float s) {
        Parchment(img, {6 * s, 4 * s, img.width - 12 * s, img.height - 14 * s}, s, 28 * s);
    });
}

// A parchment dialog under a red lacquer title band.
Image DialogFrame(int w, int h) {
    return Supersample(w, h, [&](Image& img, float s) {
        float W = static_cast<float>(img.width);
        Parchment(img, {6 * s, 30 * s, W - 12 * s, img.height - 40 * s}, s, 28 * s);
        Image band(img.width, img.height);
        Rect b{W * 0.17f, 4 * s, W * 0.66f, 72 * s};
        GlossyRoundRect(band, b, 20 * s, Hex(0xD2453A), Hex(0x8E1C14), Hex(0x5A0E08), 2.5f * s,
                        0.3f);
        raster::StrokeRoundRect(band, {b.x + 6 * s, b.y + 6 * s, b.w - 12 * s, b.h - 12 * s},
                                14 * s, 1.6f * s, Hex(0xF2C565, 0.9f));
        DrawWithShadow(img, band, 0, 0, 0, static_cast<int>(2 * s), static_cast<int>(4 * s), 0.4f);
    });
}

Image DarkPill(int w, int h, float alpha, Color border) {
    return Supersample(w, h, [&](Image& img, float s) {
        Rect r{2 * s, 2 * s, img.width - 4 * s, img.height - 4 * s};
        float radius = std::min(r.h / 2, 26 * s);
        raster::FillRoundRectGradient(img, r, radius, Hex(0x1E140E, alpha), Hex(0x0C0806, alpha));
        raster::StrokeRoundRect(img, {r.x + 1.5f * s, r.y + 1.5f * s, r.w - 3 * s, r.h - 3 * s},
                                radius - 1.5f * s, 1.8f * s, border);
    });
}

// A light panel behind a player's name; the match tints it red or black.
Image PlayerPanel() {
    return Supersample(320, 128, [&](Image& img, float s) {
        Rect r{4 * s, 4 * s, img.width - 8 * s, img.height - 10 * s};
        Image body(img.width, img.height);
        GlossyRoundRect(body, r, 22 * s, Hex(0xFFFFFF), Hex(0xB8B8B8), Hex(0x8A8A8A), 2 * s, 0.35f);
        raster::StrokeRoundRect(body, {r.x + 6 * s, r.y + 6 * s, r.w - 12 * s, r.h - 12 * s},
                                16 * s, 1.4f * s, Hex(0xFFFFFF, 0.6f));
        DrawWithShadow(img, body, 0, 0, 0, static_cast<int>(2 * s), static_cast<int>(4 * s), 0.4f);
    });
}

// A chat bubble with its tail at the lower left.
Image Bubble() {
    return Supersample(280, 110, [&](Image& img, float s) {
        Rect r{4 * s, 4 * s, img.width - 8 * s, 82 * s};
        Image body(img.width, img.height);
        std::vector<Point> tail{
            {34 * s, r.y + r.h - 4 * s}, {70 * s, r.y + r.h - 4 * s}, {26 * s, img.height - 4 * s}};
        raster::FillPolygon(body, tail, Hex(0xFFFDF6));
        raster::FillRoundRect(body, r, 26 * s, Hex(0xFFFDF6));
        raster::StrokeRoundRect(body, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, 25 * s, 1.5f * s,
                                Hex(0xD9C7A0));
        DrawWithShadow(img, body, 0, 0, 0, static_cast<int>(2 * s), static_cast<int>(3 * s), 0.3f);
    });
}

// Tabs of the chat dialog: rounded on top, lit when active.
enum class TabIcon { None, Emotions, Sentences };

Image Tab(bool active, TabIcon icon) {
    return Supersample(210, 76, [&](Image& img, float s) {
        float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
        Rect r{3 * s, 3 * s, W - 6 * s, H + 30 * s};  // the bottom corners fall outside
        Image body(img.width, img.height);
        if (active)
            GlossyRoundRect(body, r, 22 * s, Hex(0xFCF1D8), Hex(0xEBD3A2), Hex(0x8A5A2B), 2.2f * s,
                            0.3f);
        else
            GlossyRoundRect(body, r, 22 * s, Hex(0x9B6A42), Hex(0x6E4526), Hex(0x47290F), 2.2f * s,
                            0.12f);
        raster::Draw(img, body, 0, 0);
        Color ink = active ? Hex(0x7A4621) : Hex(0xE8CFA6);
        Point c{W / 2, H / 2 + 2 * s};
        if (icon == TabIcon::Emotions) {
            raster::FillCircle(img, c, 20 * s, active ? Hex(0xFFC93C) : Hex(0xC9A56A));
            raster::StrokeCircle(img, c, 20 * s, 2 * s, ink);
            raster::FillCircle(img, {c.x - 7 * s, c.y - 5 * s}, 2.8f * s, ink);
            raster::FillCircle(img, {c.x + 7 * s, c.y - 5 * s}, 2.8f * s, ink);
            std::vector<Point> smile;
            for (int i = 0; i <= 10; ++i) {
                float a = 0.5f + i * 0.214f;
                smile.push_back({c.x + 11 * s * std::cos(a), c.y + 11 * s * std::sin(a) - 1 * s});
            }
            raster::StrokePolyline(img, smile, 2.6f * s, ink, false);
        } else if (icon == TabIcon::Sentences) {
            Rect b{c.x - 26 * s, c.y - 18 * s, 52 * s, 32 * s};
            raster::FillPolygon(img,
                                {{c.x - 14 * s, c.y + 12 * s},
                                 {c.x - 2 * s, c.y + 12 * s},
                                 {c.x - 18 * s, c.y + 22 * s}},
                                ink);
            raster::FillRoundRect(img, b, 10 * s, ink);
            for (int i = 0; i < 3; ++i)
                raster::DrawLine(img, {b.x + 10 * s, b.y + (8 + 8 * i) * s},
                                 {b.x + b.w - (i == 2 ? 22 : 10) * s, b.y + (8 + 8 * i) * s},
                                 2.6f * s, active ? Hex(0xFCF1D8) : Hex(0x6E4526));
        }
    });
}

Image SliderBar(bool fill) {
    return Supersample(420, 28, [&](Image& img, float s) {
        Rect r{2 * s, 4 * s, img.width - 4 * s, img.height - 8 * s};
        if (fill) {
            GlossyRoundRect(img, r, r.h / 2, Hex(0xFFE08A), Hex(0xE09A2E), Hex(0x8E5E12), 1.6f * s,
                            0.35f);
        } else {
            raster::FillRoundRect(img, r, r.h / 2, Hex(0x2A1A10, 0.85f));
            raster::FillRoundRectGradient(img, {r.x + 2 * s, r.y + 2 * s, r.w - 4 * s, r.h - 4 * s},
                                          r.h / 2 - 2 * s, Hex(0x1A100A), Hex(0x4A3526));
        }
    });
}

Image SliderKnob() {
    return Supersample(52, 52, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f - 1 * s};
        Image body(img.width, img.height);
        raster::FillCircle(body, c, 21 * s, Hex(0x8E5E12));
        raster::FillCircleWith(
            body, c, 19 * s,
            raster::RadialGradient{
                {c.x - 6 * s, c.y - 7 * s}, 26 * s, Hex(0xFFF5D0), Hex(0xD99A32)});
        raster::StrokeCircle(body, c, 9 * s, 2 * s, Hex(0xB07A25, 0.6f));
        DrawWithShadow(img, body, 0, 0, 0, static_cast<int>(2 * s), static_cast<int>(3 * s), 0.45f);
    });
}

Image InputField() {
    return Supersample(520, 80, [&](Image& img, float s) {
        Rect r{2 * s, 2 * s, img.width - 4 * s, img.height - 4 * s};
        raster::FillRoundRect(img, r, 16 * s, Hex(0x8A5A2B));
        Rect in{r.x + 3 * s, r.y + 3 * s, r.w - 6 * s, r.h - 6 * s};
        raster::FillRoundRectGradient(img, in, 13 * s, Hex(0xE9DCC0), Hex(0xFFFCF3));
        raster::StrokeRoundRect(img, {in.x + 1 * s, in.y + 1.5f * s, in.w - 2 * s, in.h - 2 * s},
                                12 * s, 2 * s, Hex(0x000000, 0.12f));
    });
}

// Name plates of the four zones: bronze, silver, gold and jade.
Image ZonePlate(int index) {
    static constexpr Color kTop[4] = {Hex(0xE3A877), Hex(0xEEF1F4), Hex(0xFFE49A), Hex(0x8FE0B4)};
    static constexpr Color kBottom[4] = {Hex(0x9A5A2C), Hex(0x9AA3AE), Hex(0xD19A2E),
                                         Hex(0x2E8C5C)};
    static constexpr Color kRim[4] = {Hex(0x5E3216), Hex(0x5E6670), Hex(0x8A5E10), Hex(0x1A5A3A)};
    return Supersample(560, 120, [&](Image& img, float s) {
        Rect r{6 * s, 4 * s, img.width - 12 * s, img.height - 12 * s};
        Image body(img.width, img.height);
        GlossyRoundRect(body, r, 26 * s, kTop[index], kBottom[index], kRim[index], 3 * s, 0.4f);
        Rect in{r.x + 10 * s, r.y + 10 * s, r.w - 20 * s, r.h - 20 * s};
        raster::StrokeRoundRect(body, in, 18 * s, 1.6f * s, Hex(0xFFFFFF, 0.45f));
        // A row of small studs on each side, like a bronze plaque's rivets.
        for (float x : {r.x + 24 * s, r.x + r.w - 24 * s}) {
            raster::FillCircle(body, {x, r.y + r.h / 2}, 7 * s,
                               raster::Darken(kBottom[index], 0.25f));
            raster::FillCircle(body, {x - 1.5f * s, r.y + r.h / 2 - 1.5f * s}, 4 * s,
                               raster::Lighten(kTop[index], 0.4f));
        }
        DrawWithShadow(img, body, 0, 0, 0, static_cast<int>(2 * s), static_cast<int>(4 * s), 0.4f);
    });
}

// Lies over a zone the player cannot enter: dark glass with a padlock.
Image ZoneCover() {
    return Supersample(600, 170, [&](Image& img, float s) {
        Rect r{2 * s, 2 * s, img.width - 4 * s, img.height - 4 * s};
        raster::FillRoundRect(img, r, 26 * s, Hex(0x000000, 0.55f));
        Point c{img.width / 2.f, img.height / 2.f};
        raster::StrokeRoundRect(img, {c.x - 14 * s, c.y - 34 * s, 28 * s, 40 * s}, 14 * s, 6 * s,
                                Hex(0xD8D8D8));
        raster::FillRoundRectGradient(img, {c.x - 26 * s, c.y - 12 * s, 52 * s, 42 * s}, 8 * s,
                                      Hex(0xFFE08A), Hex(0xC98A2A));
        raster::FillCircle(img, {c.x, c.y + 5 * s}, 5 * s, Hex(0x5A3A10));
        raster::DrawLine(img, {c.x, c.y + 5 * s}, {c.x, c.y + 18 * s}, 4 * s, Hex(0x5A3A10));
    });
}

}  // namespace

void AddWidgetRecipes(Recipes& out) {
    for (const auto& c : kButtonColours)
        for (const auto& size : kButtonSizes)
            for (bool pressed : {false, true})
                out.push_back(
                    {std::string("btn_") + c.name + "_" + size.name + (pressed ? "_pressed" : ""),
                     size.w, size.h,
                     [c, size, pressed](FontSet&) { return Button(size.w, size.h, c, pressed); }});
    out.push_back({"btn_2_active", 150, 64, [](FontSet&) { return Toggle(true); }});
    out.push_back({"btn_2_inactive", 150, 64, [](FontSet&) { return Toggle(false); }});
    out.push_back({"img_draw", 207, 84, [](FontSet&) { return MatchButton(true, true); }});
    out.push_back({"img_draw_dis", 207, 84, [](FontSet&) { return MatchButton(true, false); }});
    out.push_back({"img_resign", 207, 84, [](FontSet&) { return MatchButton(false, true); }});
    out.push_back({"img_resign_dis", 207, 84, [](FontSet&) { return MatchButton(false, false); }});
    // The same buttons with their word in each language (the sprite names the localization
    // table gives for "img_draw", "img_draw_dis", "img_resign" and "img_resign_dis").
    struct Words {
        const char* language;
        const char* draw;
        const char* resign;
    };
    static constexpr Words kWords[] = {{"tc", "求和", "認輸"},
                                       {"sc", "求和", "认输"},
                                       {"vi", "Cầu hòa", "Đầu hàng"},
                                       {"en", "Draw", "Resign"}};
    for (const Words& w : kWords)
        for (bool draw : {true, false})
            for (bool enabled : {true, false})
                out.push_back({std::string(draw ? "btn_draw" : "btn_resign") +
                                   (enabled ? "_" : "_dis_") + w.language,
                               207, 84, [w, draw, enabled](FontSet& fonts) {
                                   return WordedMatchButton(fonts, draw, enabled,
                                                            draw ? w.draw : w.resign);
                               }});

    out.push_back({"panel", 600, 420, [](FontSet&) { return Panel(600, 420); }});
    out.push_back({"panel_small", 520, 300, [](FontSet&) { return Panel(520, 300); }});
    out.push_back({"panel_large", 660, 960, [](FontSet&) { return Panel(660, 960); }});
    out.push_back({"dialog_frame", 640, 560, [](FontSet&) { return DialogFrame(640, 560); }});
    out.push_back({"dialog_frame_small", 600, 380, [](FontSet&) { return DialogFrame(600, 380); }});
    out.push_back({"toast_bg", 600, 96,
                   [](FontSet&) { return DarkPill(600, 96, 0.82f, Hex(0xF2C565, 0.8f)); }});
    out.push_back({"panel_dark", 640, 140,
                   [](FontSet&) { return DarkPill(640, 140, 0.6f, Hex(0xFFFFFF, 0.18f)); }});
    out.push_back({"coins_bar", 280, 60,
                   [](FontSet&) { return DarkPill(280, 60, 0.7f, Hex(0xF2C565, 0.9f)); }});
    out.push_back({"panel_player", 320, 128, [](FontSet&) { return PlayerPanel(); }});
    out.push_back({"bubble", 280, 110, [](FontSet&) { return Bubble(); }});
    out.push_back({"dim", 16, 16, [](FontSet&) {
                       Image img(16, 16);
                       raster::Clear(img, Hex(0x000000, 0.6f));
                       return img;
                   }});
    out.push_back(
        {"chat_tab_emotion", 210, 76, [](FontSet&) { return Tab(true, TabIcon::Emotions); }});
    out.push_back(
        {"chat_tab_emotion_in", 210, 76, [](FontSet&) { return Tab(false, TabIcon::Emotions); }});
    out.push_back(
        {"chat_tab_sentences", 210, 76, [](FontSet&) { return Tab(true, TabIcon::Sentences); }});
    out.push_back({"chat_tab_sentences_in", 210, 76,
                   [](FontSet&) { return Tab(false, TabIcon::Sentences); }});
    out.push_back({"tab_active", 210, 76, [](FontSet&) { return Tab(true, TabIcon::None); }});
    out.push_back({"tab_inactive", 210, 76, [](FontSet&) { return Tab(false, TabIcon::None); }});
    out.push_back({"slider_track", 420, 28, [](FontSet&) { return SliderBar(false); }});
    out.push_back({"slider_fill", 420, 28, [](FontSet&) { return SliderBar(true); }});
    out.push_back({"slider_knob", 52, 52, [](FontSet&) { return SliderKnob(); }});
    out.push_back({"input_bg", 520, 80, [](FontSet&) { return InputField(); }});
    for (int i = 0; i < 4; ++i)
        out.push_back(
            {"room_bg_" + std::to_string(i), 560, 120, [i](FontSet&) { return ZonePlate(i); }});
    out.push_back({"room_cover", 600, 170, [](FontSet&) { return ZoneCover(); }});
}

}  // namespace art::detail
