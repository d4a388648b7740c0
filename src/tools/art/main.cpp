// hanvel-art: writes every sprite of the catalogue as a PNG, to look at them.
//
//   hanvel-art --out DIR [--only NAME]... [--preview] [--timings]
//   hanvel-art --list            prints every sprite's name and size
//
// --preview also writes preview_board.png (the board with the standard opening, a
// face-down row and the markers placed as the match places them), preview_menu.png and
// preview_dialog.png (sprites and text put together as pages would) and
// preview_sheet_N.png (every sprite, twenty to a sheet).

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

// Composes a sample position from catalogue sprites, each drawn over what is already there. Find's
// result is dereferenced unchecked here and in the other previews, so the catalogue must be filled
// first.
platform::Image Board(const platform::SpriteCatalogue& cat) {
    // The extra 40 pixels make a 20-pixel margin on every side, which is why 20 is added to each
    // drawn coordinate.
    platform::Image img(art::kBoardWidth + 40, art::kBoardHeight + 40);
    raster::Clear(img, raster::Hex(0x3A2418));
    raster::Draw(img, *cat.Find("board"), 20, 20);
    // Takes a board point, column 0 to 8 and row 0 to 9, and centres the sprite on its pixel.
    auto put = [&](const std::string& name, int x, int y) {
        raster::Point p = art::BoardPointPixel(x, y);
        raster::DrawCentred(img, *cat.Find(name), p.x + 20, p.y + 20);
    };
    // Piece numbers of the back row by column, symmetric around the 7 in the middle.
    const int kinds[9] = {4, 3, 5, 6, 7, 6, 5, 3, 4};
    for (int x = 0; x < 9; ++x) {
        put("chess_" + std::to_string(kinds[x]) + "_r", x, 0);
        // On the far side only the middle piece is face up; the others show their backs.
        put(x == 4 ? "chess_7_b" : "chess_back_b", x, 9);
    }
    for (int x : {1, 7}) put("chess_2_r", x, 2), put("chess_back_b", x, 7);
    // Every second column gets a piece in rows 3 and 6, except that column 2 of row 3 shows
    // "chess_empty" instead.
    for (int x = 0; x < 9; x += 2)
        put(x == 2 ? "chess_empty" : "chess_1_r", x, 3), put("chess_back_b", x, 6);
    // Markers come after the pieces so they lie on top: the selection on the piece at (4, 3), the
    // last-move marker and star on (6, 3) and the capture marker on the face-down piece at (4, 6),
    // while (4, 4) is a free point.
    put("chess_selected", 4, 3);
    put("marker_move", 4, 4);
    put("marker_last", 6, 3);
    put("chess_moved_star", 6, 3);
    put("marker_capture", 4, 6);
    return img;
}

// Sprites put together as a page would: the main menu with its buttons and labels, to see
// the art and the text together at the canvas size.
platform::Image Menu(const platform::SpriteCatalogue& cat, platform::FontSet& fonts) {
    // A copy of the background, so drawing on it leaves the catalogue's picture unchanged. Panels
    // and bars are then drawn before the icons and texts that lie on them.
    platform::Image img = *cat.Find("bg_menu");
    auto put = [&](const char* name, float cx, float cy) {
        raster::DrawCentred(img, *cat.Find(name), cx, cy);
    };
    auto text = [&](const std::string& t, float cx, float cy, int px, raster::Color c,
                    platform::FontStyle style) { fonts.DrawCentred(img, t, cx, cy, px, c, style); };
    put("dragon", 360, 360);
    put("panel_dark", 360, 110);
    put("avatar_red", 90, 110);
    text("玩家 Người chơi", 300, 86, 30, raster::Hex(0xFFFFFF), platform::FontStyle::Bold);
    put("coins_bar", 300, 140);
    put("coin", 190, 140);
    text("1,234,567", 320, 140, 28, raster::Hex(0xFFE08A), platform::FontStyle::Bold);
    put("btn_icon_settings", 640, 110);
    const char* labels[3][2] = {
        {"btn_red_l", "線上對戰"}, {"btn_gold_l", "本機對戰"}, {"btn_green_l", "排行榜"}};
    // Buttons are centred at y 640, 770 and 900. Image y grows downwards, so the captions at 634,
    // 764 and 894 sit 6 pixels above the centres; the gold button in the middle gets dark text.
    for (int i = 0; i < 3; ++i) {
        put(labels[i][0], 360, 640 + i * 130.f);
        text(labels[i][1], 360, 634 + i * 130.f, 40,
             i == 1 ? raster::Hex(0x5A3200) : raster::Hex(0xFFFFFF), platform::FontStyle::Bold);
    }
    const char* icons[5] = {"btn_icon_mail", "btn_icon_news", "btn_icon_video", "btn_icon_ranking",
                            "btn_icon_help"};
    for (int i = 0; i < 5; ++i) put(icons[i], 120 + i * 120.f, 1080);
    put("treasure_box", 600, 960);
    text("伺服器玩家 1,024", 360, 1180, 24, raster::Hex(0xF2C565), platform::FontStyle::Regular);
    return img;
}

// A dialog with a title, wrapped text in every language of the game and two buttons.
platform::Image Dialog(const platform::SpriteCatalogue& cat, platform::FontSet& fonts) {
    platform::Image img(720, 760);
    raster::Clear(img, raster::Hex(0x3A2418));
    auto put = [&](const char* name, float cx, float cy) {
        raster::DrawCentred(img, *cat.Find(name), cx, cy);
    };
    put("dialog_frame", 360, 360);
    fonts.DrawCentred(img, "每日簽到 Điểm danh", 360, 124, 32, raster::Hex(0xFFF1C8),
                      platform::FontStyle::Bold);
    // Adjacent literals join into one string, so the Vietnamese sentence stays whole and only the
    // \n marks separate the four languages.
    const char* body =
        "連續簽到可以獲得更多金幣。\n连续签到可以获得更多金币。\nĐiểm danh liên tục để nhận thêm "
        "xu.\nSign in every day for more coins.";
    platform::Image text =
        fonts.Render(body, 26, raster::Hex(0x4A2C14), platform::FontStyle::Regular,
                     platform::TextAlign::Center, 520);
    // Drawn by its centre, so a text that wraps into more lines grows equally up and down around y
    // 330.
    raster::DrawCentred(img, text, 360, 330);
    put("btn_green_m", 220, 560);
    put("btn_red_m", 500, 560);
    fonts.DrawCentred(img, "確定 OK", 220, 554, 32, raster::Hex(0xFFFFFF),
                      platform::FontStyle::Bold);
    fonts.DrawCentred(img, "Hủy bỏ", 500, 554, 32, raster::Hex(0xFFFFFF),
                      platform::FontStyle::Bold);
    put("coin_stack", 610, 430);
    return img;
}

// Sheets of up to 5 x 4 sprites, each at its own size unless larger than its cell.
std::vector<platform::Image> Sheets(const platform::SpriteCatalogue& cat) {
    // Twenty cells of 190 pixels make a sheet of 950 x 760.
    const int cols = 5, rows = 4, cell = 190;
    std::vector<std::string> names;
    for (const auto& sprite : art::SpriteSpecs()) names.push_back(sprite.name);
    std::vector<platform::Image> sheets;
    // `first` is the index of a sheet's first sprite: 45 names would give sheets of 20, 20 and 5.
    // An empty list gives no sheet.
    for (size_t first = 0; first < names.size(); first += cols * rows) {
        platform::Image img(cols * cell, rows * cell);
        raster::Clear(img, raster::Hex(0x5B6770));
        for (size_t i = first; i < std::min(names.size(), first + cols * rows); ++i) {
            const platform::Image& s = *cat.Find(names[i]);
            // Shrinks the longer side to 180 at most, leaving at least 5 pixels around it, and
            // never enlarges. A 360 x 200 sprite gets k = 0.5 and becomes 180 x 100; one of 70 x
            // 70 keeps its size.
            float k = std::min(1.f, (cell - 10.f) / std::max(s.width, s.height));
            float w = s.width * k, h = s.height * k;
            size_t at = i - first;
            // Column is the remainder and row the quotient by 5, with the sprite centred in its
            // cell. For at = 7 and a size of 180 x 100, x is 2 * 190 + 5 = 385 and y is 190 + 45 =
            // 235.
            float x = (at % cols) * cell + (cell - w) / 2, y = (at / cols) * cell + (cell - h) / 2;
            raster::DrawScaled(img, s, {x, y, w, h});
        }
        sheets.push_back(std::move(img));
    }
    return sheets;
}

}  // namespace

// Settles options, folder, fonts and names before drawing anything, then writes the sprites and
// finally the previews. It returns 0 on success, 2 when --out is missing and 1 when a later step
// fails.
int main(int argc, char** argv) {
    CLI::App app{"Writes every code-drawn sprite as NAME.png"};
    std::string out;
    std::vector<std::string> only;
    // Not marked as required, because --list works without a folder; the check follows once --list
    // has been handled.
    auto* outOpt = app.add_option("--out", out, "folder for the PNG files (created when missing)");
    bool list = false;
    app.add_flag("--list", list, "print every sprite's name and size and stop");
    app.add_option("--only", only, "draw only these sprites");
    bool timings = false;
    app.add_flag("--timings", timings, "print how long each sprite takes to draw");
    bool preview = false;
    app.add_flag("--preview", preview, "also write preview_board.png and preview_sheet_N.png");
    // The macro returns from main by itself on --help or a wrong option.
    CLI11_PARSE(app, argc, argv);
    if (list) {
        for (const auto& sprite : art::SpriteSpecs())
            std::printf("%s %dx%d\n", sprite.name.c_str(), sprite.width, sprite.height);
        return 0;
    }
    if (!*outOpt) {
        std::fprintf(stderr, "hanvel-art: --out DIR is required\n");
        return 2;
    }

    std::error_code ec;
    // The error_code form reports failure without throwing, and a folder that already exists is no
    // error.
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
    // Every requested name is checked before the first drawing, so one mistyped name stops the run
    // with no picture written.
    for (const std::string& name : only) {
        bool known = false;
        for (const auto& sprite : art::SpriteSpecs()) known = known || sprite.name == name;
        if (!known) {
            std::fprintf(stderr, "hanvel-art: no sprite named %s\n", name.c_str());
            return 1;
        }
    }
    int written = 0;
    for (const auto& sprite : art::SpriteSpecs()) {
        // An empty `only` selects everything. The loop follows the catalogue's order, so a name
        // given twice still produces one file.
        if (!only.empty() && std::find(only.begin(), only.end(), sprite.name) == only.end()) continue;
        // The clock covers drawing only; it is read again before the PNG is encoded and written.
        auto start = std::chrono::steady_clock::now();
        platform::Image img = art::DrawSprite(sprite.name, *fonts);
        if (timings)
            std::printf(
                "%8.2f ms  %s\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count(),
                sprite.name.c_str());
        std::string path = (std::filesystem::path(out) / (sprite.name + ".png")).string();
        // The first failed write ends the run, and files written before it stay in the folder.
        if (!platform::WritePngFile(path, img, &error)) {
            std::fprintf(stderr, "hanvel-art: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    if (preview) {
        platform::SpriteCatalogue cat;
        // The previews need the whole catalogue, so it is filled here regardless of --only:
        // "--only board --preview" writes one sprite but complete previews.
        art::FillCatalogue(cat, *fonts);
        std::vector<std::pair<std::string, platform::Image>> files{
            {"preview_board.png", Board(cat)},
            {"preview_menu.png", Menu(cat, *fonts)},
            {"preview_dialog.png", Dialog(cat, *fonts)}};
        auto sheets = Sheets(cat);
        // Sheet numbers start at 1 in the file names, and each picture is moved into the list
        // rather than copied.
        for (size_t i = 0; i < sheets.size(); ++i)
            files.emplace_back("preview_sheet_" + std::to_string(i + 1) + ".png",
                               std::move(sheets[i]));
        for (const auto& [file, img] : files) {
            if (!platform::WritePngFile((std::filesystem::path(out) / file).string(), img,
                                        &error)) {
                std::fprintf(stderr, "hanvel-art: %s\n", error.c_str());
                return 1;
            }
        }
    }
    // Counts the individual sprites only; preview pictures are not included.
    std::printf("%d sprites written to %s\n", written, out.c_str());
    return 0;
}
