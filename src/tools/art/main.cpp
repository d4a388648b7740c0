// hanvel-art: writes every sprite of the catalogue as a PNG, to look at them.
//
//   hanvel-art --out DIR [--only NAME]... [--preview]
//
// --preview also writes preview_board.png (the board with the standard opening, a
// face-down row and the markers placed as the match places them) and preview_sheet.png
// (every sprite on one sheet).

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "art/art.h"
#include "platform/font.h"
#include "platform/png.h"
#include "platform/raster.h"

namespace {

namespace raster = platform::raster;

platform::Image Board(const platform::SpriteCatalogue& cat) {
    platform::Image img(art::kBoardWidth + 40, art::kBoardHeight + 40);
    raster::Clear(img, raster::Hex(0x3A2418));
    raster::Draw(img, *cat.Find("board"), 20, 20);
    auto put = [&](const std::string& name, int x, int y) {
        raster::Point p = art::BoardPointPixel(x, y);
        raster::DrawCentred(img, *cat.Find(name), p.x + 20, p.y + 20);
    };
    const int kinds[9] = {4, 3, 5, 6, 7, 6, 5, 3, 4};
    for (int x = 0; x < 9; ++x) {
        put("chess_" + std::to_string(kinds[x]) + "_r", x, 0);
        put(x == 4 ? "chess_7_b" : "chess_back_b", x, 9);
    }
    for (int x : {1, 7}) put("chess_2_r", x, 2), put("chess_back_b", x, 7);
    for (int x = 0; x < 9; x += 2)
        put(x == 2 ? "chess_empty" : "chess_1_r", x, 3), put("chess_back_r", x, 6);
    put("chess_selected", 4, 3);
    put("marker_move", 4, 4);
    put("marker_last", 6, 3);
    put("chess_moved_star", 6, 3);
    put("marker_capture", 4, 6);
    return img;
}

platform::Image Sheet(const platform::SpriteCatalogue& cat) {
    const int cols = 6, cell = 180;
    std::vector<std::string> names;
    for (const auto& spec : art::SpriteSpecs()) names.push_back(spec.name);
    int rows = static_cast<int>(names.size() + cols - 1) / cols;
    platform::Image img(cols * cell, rows * cell);
    raster::Clear(img, raster::Hex(0x5B6770));
    for (size_t i = 0; i < names.size(); ++i) {
        const platform::Image& s = *cat.Find(names[i]);
        float k = std::min(1.f, (cell - 10.f) / std::max(s.width, s.height));
        float w = s.width * k, h = s.height * k;
        float x = (i % cols) * cell + (cell - w) / 2, y = (i / cols) * cell + (cell - h) / 2;
        raster::DrawScaled(img, s, {x, y, w, h});
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes every code-drawn sprite as NAME.png"};
    std::string out;
    std::vector<std::string> only;
    app.add_option("--out", out, "folder for the PNG files (created when missing)")->required();
    app.add_option("--only", only, "draw only these sprites");
    bool timings = false;
    app.add_flag("--timings", timings, "print how long each sprite takes to draw");
    bool preview = false;
    app.add_flag("--preview", preview, "also write preview_board.png and preview_sheet.png");
    CLI11_PARSE(app, argc, argv);

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "hanvel-art: cannot create %s: %s\n", out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::string error;
    auto fonts = platform::FontSet::Open(&error);
    if (!fonts) {
        std::fprintf(stderr, "hanvel-art: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : only) {
        bool known = false;
        for (const auto& spec : art::SpriteSpecs()) known = known || spec.name == name;
        if (!known) {
            std::fprintf(stderr, "hanvel-art: no sprite named %s\n", name.c_str());
            return 1;
        }
    }
    int written = 0;
    for (const auto& spec : art::SpriteSpecs()) {
        if (!only.empty() && std::find(only.begin(), only.end(), spec.name) == only.end()) continue;
        auto start = std::chrono::steady_clock::now();
        platform::Image img = art::DrawSprite(spec.name, *fonts);
        if (timings)
            std::printf(
                "%8.2f ms  %s\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count(),
                spec.name.c_str());
        std::string path = (std::filesystem::path(out) / (spec.name + ".png")).string();
        if (!platform::WritePngFile(path, img, &error)) {
            std::fprintf(stderr, "hanvel-art: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    if (preview) {
        platform::SpriteCatalogue cat;
        art::FillCatalogue(cat, *fonts);
        for (auto& [file, img] : {std::pair{"preview_board.png", Board(cat)},
                                  std::pair{"preview_sheet.png", Sheet(cat)}}) {
            if (!platform::WritePngFile((std::filesystem::path(out) / file).string(), img,
                                        &error)) {
                std::fprintf(stderr, "hanvel-art: %s\n", error.c_str());
                return 1;
            }
        }
    }
    std::printf("%d sprites written to %s\n", written, out.c_str());
    return 0;
}
