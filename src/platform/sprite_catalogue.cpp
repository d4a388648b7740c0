/*
 * Keeps one heap-allocated entry per name and draws recipes on demand, from any thread. mapMutex
 * guards the map, the sizes and the pins; each entry's own mutex guards its image and recipe, so a
 * recipe runs without mapMutex. Where both are needed, mapMutex is taken first. Entries are
 * replaced in place and never erased, so a pointer from Lookup stays valid after mapMutex is
 * released. Find and FindDrawn stamp the entry with the current period, and ForgetUnshown uses
 * that stamp to pick the images to drop.
 */
#include "platform/sprite_catalogue.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace platform {

SpriteCatalogue::SpriteCatalogue() = default;
SpriteCatalogue::~SpriteCatalogue() = default;

void SpriteCatalogue::Add(const std::string& name, ImageRef image) {
    std::lock_guard lock(mapMutex);
    std::unique_ptr<Entry>& slot = entries[name];
    if (!slot) slot = std::make_unique<Entry>();
    std::lock_guard drawn(slot->drawing);
    slot->width = image ? image->width : 0;
    slot->height = image ? image->height : 0;
    slot->image = std::move(image);
    // Without a recipe ForgetUnshown passes the entry over, as the image could not be drawn again.
    slot->recipe = nullptr;
}

void SpriteCatalogue::AddRecipe(const std::string& name, int width, int height, Recipe draw) {
    std::lock_guard lock(mapMutex);
    std::unique_ptr<Entry>& slot = entries[name];
    if (!slot) slot = std::make_unique<Entry>();
    std::lock_guard drawn(slot->drawing);
    slot->image = nullptr;
    slot->recipe = std::move(draw);
    slot->width = width;
    slot->height = height;
}

SpriteCatalogue::Entry* SpriteCatalogue::Lookup(const std::string& name) const {
    std::lock_guard lock(mapMutex);
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second.get();
}

ImageRef SpriteCatalogue::Draw(Entry& entry) {
    // A recipe must not ask for its own sprite: the thread running it already holds this mutex.
    std::lock_guard lock(entry.drawing);
    if (!entry.image && entry.recipe) entry.image = std::make_shared<const Image>(entry.recipe());
    return entry.image;
}

bool SpriteCatalogue::Has(const std::string& name) const {
    return Lookup(name) != nullptr;
}

bool SpriteCatalogue::SizeOf(const std::string& name, int* width, int* height) const {
    std::lock_guard lock(mapMutex);  // sizes change only under it, never while drawing
    auto it = entries.find(name);
    if (it == entries.end()) return false;
    *width = it->second->width;
    *height = it->second->height;
    return true;
}

SpriteCatalogue::Entry* SpriteCatalogue::Shown(Entry* entry) const {
    if (entry) entry->shownIn.store(period.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return entry;
}

ImageRef SpriteCatalogue::Find(const std::string& name) const {
    Entry* entry = Shown(Lookup(name));
    return entry ? Draw(*entry) : nullptr;
}

ImageRef SpriteCatalogue::FindDrawn(const std::string& name) const {
    // Stamped before the drawing check, so a sprite asked for but not drawn yet still counts as
    // shown.
    Entry* entry = Shown(Lookup(name));
    if (!entry) return nullptr;
    // A sprite being drawn right now is not drawn yet: no waiting here.
    std::unique_lock lock(entry->drawing, std::try_to_lock);
    return lock.owns_lock() ? entry->image : nullptr;
}

std::size_t SpriteCatalogue::Size() const {
    std::lock_guard lock(mapMutex);
    return entries.size();
}

std::size_t SpriteCatalogue::DrawnCount() const {
    std::size_t n = 0;
    std::lock_guard lock(mapMutex);
    for (const auto& [name, entry] : entries) {
        std::lock_guard drawn(entry->drawing);
        n += entry->image != nullptr;
    }
    return n;
}

std::size_t SpriteCatalogue::DrawnBytes() const {
    std::size_t n = 0;
    std::lock_guard lock(mapMutex);
    for (const auto& [name, entry] : entries) {
        std::lock_guard drawn(entry->drawing);
        if (entry->image) n += entry->image->rgba.size();
    }
    return n;
}

void SpriteCatalogue::Prepare(const std::vector<std::string>& names, unsigned threads) const {
    std::vector<Entry*> todo;
    for (const std::string& name : names) {
        Entry* entry = Lookup(name);
        // A name given twice is queued once, or a second thread would just wait for the first
        // one's drawing.
        if (entry && std::find(todo.begin(), todo.end(), entry) == todo.end()) todo.push_back(entry);
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < todo.size(); i = next++) Draw(*todo[i]);
    };
    // The calling thread works too: 3 sprites with threads = 4 give 3 workers, 2 of them new. 0
    // threads count as 1.
    std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), todo.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

void SpriteCatalogue::Pin(const std::string& name) {
    std::lock_guard lock(mapMutex);
    auto it = entries.find(name);
    if (it != entries.end()) it->second->pinned = true;
}

void SpriteCatalogue::StartPeriod() {
    ++period;
}

std::size_t SpriteCatalogue::ForgetUnshown() {
    std::uint64_t now = period.load();
    std::size_t bytes = 0;
    std::lock_guard lock(mapMutex);
    for (auto& [name, entry] : entries) {
        std::uint64_t shown = entry->shownIn.load(std::memory_order_relaxed);
        // A sprite last shown in period 1 can go once StartPeriod has made it 2; one looked up
        // again in 2 stays.
        if (entry->pinned || shown == 0 || shown >= now) continue;
        // With mapMutex held, this must not wait for a recipe; a busy sprite is left for a later
        // call.
        std::unique_lock drawing(entry->drawing, std::try_to_lock);
        if (!drawing.owns_lock() || !entry->recipe || !entry->image) continue;
        bytes += entry->image->rgba.size();
        // Drops the catalogue's reference only; an ImageRef held elsewhere keeps its pixels.
        entry->image = nullptr;
        entry->shownIn = 0;  // as if never shown: a later period keeps it until it is
    }
    return bytes;
}

}  // namespace platform
