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
//
// Freeing: a lookup (Find, FindDrawn) marks the sprite as shown in the current period.
// The window starts a period when a scene is loaded and, once the new scene's first frame
// is drawn, forgets the pixels of the sprites shown before but not since
// (ForgetUnshown): they are drawn again if a page shows them again. Sprites added drawn,
// pinned ones and ones drawn ahead but never shown are kept.

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // Draws those of `names` that are not drawn yet, up to `threads` at a time. Does not
    // count as showing them.
    void Prepare(const std::vector<std::string>& names, unsigned threads) const;

    // ---- Freeing ------------------------------------------------------------------------
    void Pin(const std::string& name);  // never forgotten (drawn ahead for a later page)
    void StartPeriod();
    // Drops the pixels of recipe sprites shown in an earlier period and not in this one;
    // returns how many bytes of pixels the catalogue let go.
    std::size_t ForgetUnshown();

private:
    struct Entry {
        std::mutex drawing;  // held while the recipe runs
        ImageRef image;      // guarded by `drawing`
        Recipe recipe;
        int width = 0, height = 0;  // written only under mapMutex
        std::atomic<std::uint64_t> shownIn{0};  // period of the last lookup; 0: never
        bool pinned = false;                    // under mapMutex
    };
    Entry* Lookup(const std::string& name) const;
    Entry* Shown(Entry* entry) const;
    static ImageRef Draw(Entry& entry);

    mutable std::mutex mapMutex;
    std::atomic<std::uint64_t> period{1};
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries;
};

}  // namespace platform
