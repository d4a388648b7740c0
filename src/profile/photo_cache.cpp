/*
 * Load looks for a photo among the sprites, then in the cache folder, then on the web server.
 * Files are read and decoded on a worker thread, while downloads go through HttpClient; both
 * report back on the main thread, which shows the picture to the images noted in wanted. The maps
 * wanted, reading and downloading belong to the main thread, and the mutex guards just jobs and
 * stopping. Bind has to come first, as without an application nothing is loaded.
 */
#include "profile/photo_cache.h"

#include <spdlog/spdlog.h>

#include <cctype>

#include "platform/application.h"
#include "platform/atomic_file.h"
#include "platform/png.h"
#include "platform/sprite.h"
#include "profile/http_client.h"
#include "shell/photo_view.h"

namespace profile {

namespace {

// The PNG signature, then the IHDR chunk: length, "IHDR", width, height (big-endian).
bool ReadPngSize(const std::string& b, std::uint32_t* width, std::uint32_t* height) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes reach to the end of the height: 8 of signature, 4 of length, 4 of type, then 4 each
    // for width and height.
    if (b.size() < 24 || b.compare(0, 8, kSignature) != 0 || b.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t at) {
        // The unsigned cast stops bytes of 0x80 and above from being sign-extended. The bytes 00
        // 00 01 00 give 256.
        auto u = [&](size_t i) { return std::uint32_t(static_cast<unsigned char>(b[i])); };
        return u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

}  // namespace

// Tests go from cheap to costly: byte count, header, dimensions, then the full decode. The pixel
// count is multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32. On refusal why
// holds the reason.
bool DecodePhoto(const std::string& bytes, const PictureLimits& limits, platform::Image* out,
                 std::string* why) {
    std::uint32_t width = 0, height = 0;
    if (bytes.size() > limits.maxBytes) {
        *why = "larger than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    }
    if (!ReadPngSize(bytes, &width, &height)) {
        *why = "not a PNG";
        return false;
    }
    // The header is checked before anything is inflated: a small file claiming a huge
    // picture is refused without allocating it.
    if (width == 0 || height == 0 || width > limits.maxSide || height > limits.maxSide ||
        std::uint64_t(width) * height > limits.maxPixels) {
        *why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is not a photo";
        return false;
    }
    return platform::DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                               out, why);
}

PhotoCache::~PhotoCache() {
    StopWorker();
}

// Drops the reads not yet begun and waits for the one in progress. stopping is cleared after the
// join, so ReadInBackground can start a new worker later.
void PhotoCache::StopWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    stopping = false;
}

void PhotoCache::Bind(platform::Application* application, HttpClient* client,
                      std::filesystem::path dataDir, std::string apiServerUrl) {
    // Must come first: the worker uses app without the lock, so app may change only once the
    // thread has ended.
    StopWorker();
    life = std::make_unique<platform::Lifetime>();  // answers of an earlier binding are dropped
    wanted.clear();
    downloading.clear();
    // Counts left over from dropped answers would make later asks for the same photo wait for a
    // read or download that no longer reports.
    reading.clear();
    app = application;
    http = client;
    dir = app ? dataDir / "photo" : std::filesystem::path();
    photoUrl = apiServerUrl + "photo/";
}

// The id becomes part of a file name and of a web address, so separators, dots and other special
// characters are refused.
bool PhotoCache::IsValidPhotoId(std::string_view photoId) {
    if (photoId.empty() || photoId.size() > 64) return false;
    for (unsigned char c : photoId)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

std::filesystem::path PhotoCache::PathOf(std::string_view photoId) const {
    // An empty path means "no cache file", for an unbound cache as well as for a refused id;
    // callers test for it.
    if (dir.empty() || !IsValidPhotoId(photoId)) return {};
    return dir / ("." + std::string(photoId) + ".png");
}

bool PhotoCache::IsPhotoExist(std::string_view photoId) const {
    std::filesystem::path path = PathOf(photoId);
    std::error_code ec;
    // The error code form does not throw; a folder that cannot be looked at counts as no photo.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void PhotoCache::Load(platform::Sprite& image, const std::string& photoId) {
    if (!app) return;
    if (photoId.empty()) {
        wanted.erase(&image);  // it shows a default picture now
        return;
    }
    if (!IsValidPhotoId(photoId)) {
        spdlog::warn("photo: refused the photo id \"{}\"", photoId.substr(0, 80));
        return;
    }
    wanted.erase(&image);  // a later ask replaces an unanswered one
    // A photo id never changes its picture: one read this run is shown again as it is.
    std::string name = shell::PhotoSpriteName(photoId);
    if (app->Sprites().Has(name)) {
        image.SetSprite(name);
        return;
    }
    if (IsPhotoExist(photoId)) {
        // The address serves as the map's key, while the NodeRef tells later whether the image
        // still exists.
        wanted[&image] = {platform::NodeRef(&image), photoId};
        ReadInBackground(photoId);
        return;
    }
    LoadPhotoFromInternet(&image, photoId);
}

void PhotoCache::ReadInBackground(const std::string& photoId) {
    // The first ask finds 0 and goes on; a second finds 1 and returns, since its image is already
    // in wanted. OnRead removes the count.
    if (reading[photoId]++ > 0) return;  // one read serves every image waiting
    {
        std::lock_guard lock(mutex);
        jobs.push_back({photoId, PathOf(photoId), life->Token()});
    }
    // The thread starts with the first read, and again after StopWorker has joined the earlier
    // one.
    if (!worker.joinable()) worker = std::thread([this] { Work(); });
    wake.notify_one();
}

void PhotoCache::Work() {
    for (;;) {
        ReadJob job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        std::string bytes, why;
        auto picture = std::make_shared<platform::Image>();
        // Reading and decoding happen without the lock, so the main thread can queue more reads
        // meanwhile.
        platform::ReadResult read =
            platform::ReadWholeFile(job.path, bytes, &why, kPhotoLimits.maxBytes);
        bool ok = read == platform::ReadResult::Ok &&
                  DecodePhoto(bytes, kPhotoLimits, picture.get(), &why);
        // The file can vanish between the check in Load and this read.
        if (read == platform::ReadResult::Missing) why = "missing";
        // A null picture is how OnRead learns of the failure.
        if (!ok) picture.reset();
        // The owner token belongs to the binding that queued the job, so an answer from before a
        // new Bind does not reach OnRead.
        app->Posts().Post(job.owner, [this, id = std::move(job.photoId), picture, why] {
            OnRead(id, picture, why);
        });
    }
}

void PhotoCache::OnRead(const std::string& photoId, platform::ImageRef picture,
                        const std::string& why) {
    reading.erase(photoId);
    if (picture) {
        ShowToWaiting(photoId, picture);
        return;
    }
    // A cached photo that does not read is of no use: removed, it is fetched again for the
    // images still waiting.
    spdlog::warn("photo: the cached photo {} is broken ({}); removed", photoId, why);
    std::error_code ec;
    std::filesystem::remove(PathOf(photoId), ec);
    // Gathered first, because LoadPhotoFromInternet writes to wanted, which must not happen while
    // looping over it. Images destroyed meanwhile are left out, and if none remain nothing is
    // downloaded.
    std::vector<platform::Sprite*> waiting;
    for (auto& [key, w] : wanted)
        if (w.photoId == photoId)
            if (auto* image = dynamic_cast<platform::Sprite*>(w.image.Get()))
                waiting.push_back(image);
    for (platform::Sprite* image : waiting) LoadPhotoFromInternet(image, photoId);
}

// Entries for other photo ids stay, as those images have since asked for something else. A null
// picture just ends the waiting and leaves the images as they are.
void PhotoCache::ShowToWaiting(const std::string& photoId, const platform::ImageRef& picture) {
    for (auto it = wanted.begin(); it != wanted.end();) {
        if (it->second.photoId != photoId) {
            ++it;
            continue;
        }
        if (picture)
            if (auto* image = dynamic_cast<platform::Sprite*>(it->second.image.Get()))
                ShowPicture(*image, photoId, picture);
        it = wanted.erase(it);
    }
}

// Reads and decodes on the calling thread, unlike Load. True means the cached photo is good, and a
// null image asks for that check alone. On false the caller has to get the photo elsewhere.
bool PhotoCache::LoadPhotoFromFile(platform::Sprite* image, const std::string& photoId) {
    std::filesystem::path path = PathOf(photoId);
    if (!app || path.empty()) return false;
    std::string bytes, error;
    platform::ReadResult read = platform::ReadWholeFile(path, bytes, &error, kPhotoLimits.maxBytes);
    if (read == platform::ReadResult::Missing) return false;
    auto picture = std::make_shared<platform::Image>();
    std::string why = error;
    if (read == platform::ReadResult::Ok && DecodePhoto(bytes, kPhotoLimits, picture.get(), &why)) {
        if (image) ShowPicture(*image, photoId, picture);
        return true;
    }
    // A cached photo that does not read is of no use: removed, it is fetched again.
    spdlog::warn("photo: the cached photo {} is broken ({}); removed", photoId, why);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
}

void PhotoCache::LoadPhotoFromInternet(platform::Sprite* image, const std::string& photoId) {
    if (!app || !http || !IsValidPhotoId(photoId)) return;
    // Without an image the photo is still downloaded and cached.
    if (image) wanted[image] = {platform::NodeRef(image), photoId};
    if (downloading[photoId]++ > 0) return;  // one download serves every image waiting
    http->GetBounded(
        photoUrl + photoId + ".png", kPhotoLimits.maxBytes, life->Token(),
        [this, photoId](const HttpResponse& r) { OnDownloaded(photoId, r.Ok(), r.body); });
}

void PhotoCache::OnDownloaded(const std::string& photoId, bool ok, const std::string& body) {
    // Removed on failure too, so a later ask can start a new download.
    downloading.erase(photoId);
    auto picture = std::make_shared<platform::Image>();
    std::string why = "the download failed";
    bool decoded = ok && DecodePhoto(body, kPhotoLimits, picture.get(), &why);
    if (decoded)
        SavePhotoToFile(*picture, photoId, false);
    else
        spdlog::info("photo: {} not shown: {}", photoId, why);
    // Shown even if saving failed; the cache file matters only for later runs.
    ShowToWaiting(photoId, decoded ? picture : nullptr);
}

// Returns nothing on failure, the PNG bytes when needUpload is set, and an empty vector when the
// photo was saved but no upload is wanted. Callers must therefore test the optional, not the size.
std::optional<std::vector<std::uint8_t>> PhotoCache::SavePhotoToFile(const platform::Image& picture,
                                                                     const std::string& photoId,
                                                                     bool needUpload) {
    std::filesystem::path path = PathOf(photoId);
    if (path.empty() || picture.Empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        spdlog::warn("photo: cannot make {}: {}", dir.string(), ec.message());
        return std::nullopt;
    }
    std::vector<std::uint8_t> png;
    std::string error;
    if (!platform::EncodePng(picture, &png, &error)) {
        spdlog::warn("photo: {}: {}", photoId, error);
        return std::nullopt;
    }
    std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    // Replacing the file in one step keeps a reader from meeting a half-written photo. Mode 0600
    // limits access to the user who owns it.
    if (!platform::ReplaceFileAtomically(path, bytes, 0600, &error)) {
        spdlog::warn("photo: cannot cache {}: {}", photoId, error);
        return std::nullopt;
    }
    if (!needUpload) png.clear();
    return png;
}

void PhotoCache::ShowPicture(platform::Sprite& image, const std::string& photoId,
                             platform::ImageRef picture) {
    if (!app || !picture) return;
    std::string name = shell::PhotoSpriteName(photoId);
    // Registered before SetSprite looks the name up; later calls of Load find it there and skip
    // disk and network.
    app->Sprites().Add(name, std::move(picture));
    image.SetSprite(name);
}

}  // namespace profile
