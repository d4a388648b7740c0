#pragma once
// Named sprites. A sprite is added drawn (Add) or as a recipe of known size (AddRecipe),
// drawn the first time it is asked for: a start-up draws what its first page shows, and a
// page drawn later draws its own sprites when it first appears.
//
//   catalogue.AddRecipe("board", 680, 760, [&] { return DrawBoard(); });
//   catalogue.Find("board");                       // drawn now and kept
//   catalogue.Prepare({"bg_menu", "dragon"}, 4);   // several at once, on 4 threads
//
// Any thread may look sprites up: each is drawn once, by the first thread that asks for it,
// and a thread asking while it is being drawn waits for that drawing. Widgets refer to
// sprites by name; the draw list resolves the names (draw_list.h).

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/image.h"

namespace platform {

class SpriteCatalogue {
public:
    using Recipe = std::function<Image()>;  // returns an image of the recipe's size

    SpriteCatalogue();
    ~SpriteCatalogue();
    SpriteCatalogue(const SpriteCatalogue&) = delete;
    SpriteCatalogue& operator=(const SpriteCatalogue&) = delete;

    // ---- Filling ------------------------------------------------------------------------
    void Add(const std::string& name, ImageRef image);  // replaces a sprite of that name
    void AddRecipe(const std::string& name, int width, int height, Recipe draw);

    // ---- Looking up ---------------------------------------------------------------------
    bool Has(const std::string& name) const;
    // The sprite's pixel size without drawing it; false when the name is unknown.
    bool SizeOf(const std::string& name, int* width, int* height) const;
    ImageRef Find(const std::string& name) const;       // drawn now if it was not; null: unknown
    ImageRef FindDrawn(const std::string& name) const;  // null unless drawn already
    std::size_t Size() const;                           // sprites known
    std::size_t DrawnCount() const;                     // sprites drawn so far
    std::size_t DrawnBytes() const;                     // their pixels
    // Draws those of `names` that are not drawn yet, up to `threads` at a time.
    void Prepare(const std::vector<std::string>& names, unsigned threads) const;

private:
    struct Entry {
        std::mutex drawing;  // held while the recipe runs
        ImageRef image;      // guarded by `drawing`
        Recipe recipe;
        int width = 0, height = 0;  // written only under mapMutex
    };
    Entry* Lookup(const std::string& name) const;
    static ImageRef Draw(Entry& entry);

    mutable std::mutex mapMutex;
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries;
};

}  // namespace platform
