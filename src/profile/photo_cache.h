#pragma once
// PhotoCache: player photos on this installation. A photo is a PNG file "." + id + ".png"
// in the folder "photo" of the data folder; one that is not there is downloaded from the
// web API ("photo/" + id + ".png"), shown and cached. The id "avatar_red" is the default
// picture and never fetched.
//
// Everything that comes from outside is treated as hostile: a photo id is used only when
// it is 1 to 64 letters, digits or "_" (so it never names another file), a photo file or
// answer is read only up to kPhotoLimits.maxBytes and decoded only when its header claims at most
// kPhotoLimits.maxSide pixels a side; a file or answer that does not decode leaves the image on
// the default picture (a broken cache file is removed, so the next showing downloads it
// again). Main thread only; cache files that Load shows are read and decoded on a worker
// thread of the cache, so a board of photos never holds up a frame.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/image.h"
#include "platform/input.h"
#include "platform/lifetime.h"

namespace platform {
class Application;
class Sprite;
}  // namespace platform

namespace profile {

class HttpClient;

// What a picture may be before it is decoded: its bytes, and the width and height its
// header claims.
struct PictureLimits {
    std::size_t maxBytes;
    std::uint32_t maxSide;
    std::uint64_t maxPixels;
};
// A photo of the cache or the web API (the server sends 200 x 200).
inline constexpr PictureLimits kPhotoLimits{1024 * 1024, 1024, 1024 * 1024};
// A picture the player chooses (as the web API takes an upload).
inline constexpr PictureLimits kChosenPictureLimits{16 * 1024 * 1024, 4096, 16 * 1024 * 1024};

// Reads a PNG from bytes within the limits; false with a reason otherwise (*out unchanged).
bool DecodePhoto(const std::string& bytes, const PictureLimits& limits, platform::Image* out,
                 std::string* why);

class PhotoCache {
public:
    static constexpr int kPhotoSide = 200;  // a chosen picture is scaled to this square
    static constexpr const char* kDefaultPhotoId = "avatar_red";

    // The cache lives in dataDir/photo; photos come from apiServerUrl + "photo/". A null
    // application or client unbinds (nothing is loaded then).
    void Bind(platform::Application* app, HttpClient* http, std::filesystem::path dataDir,
              std::string apiServerUrl);

    static bool IsValidPhotoId(std::string_view photoId);
    // dataDir/photo/.ID.png; empty for an id that is not valid.
    std::filesystem::path PathOf(std::string_view photoId) const;
    bool IsPhotoExist(std::string_view photoId) const;

    PhotoCache() = default;
    ~PhotoCache();
    PhotoCache(const PhotoCache&) = delete;
    PhotoCache& operator=(const PhotoCache&) = delete;

    // The loader of shell/photo_view.h: a photo read earlier in this run, else the cached
    // file (read on the worker), else a download. The image shows the photo once it is
    // there, unless it was asked for another photo meanwhile (an empty id: it waits for
    // none now).
    void Load(platform::Sprite& image, const std::string& photoId);
    // The cached file into the image; false (image unchanged) when it is missing or broken.
    bool LoadPhotoFromFile(platform::Sprite* image, const std::string& photoId);
    // Downloads the photo; on success caches it and shows it in the image (when given).
    void LoadPhotoFromInternet(platform::Sprite* image, const std::string& photoId);
    // Writes the picture to the cache as PNG (creating the folder); the PNG bytes when
    // needUpload, else an empty vector; nothing on failure.
    std::optional<std::vector<std::uint8_t>> SavePhotoToFile(const platform::Image& picture,
                                                             const std::string& photoId,
                                                             bool needUpload);
    // Makes the picture the sprite of photoId (the image shows it as PhotoSpriteName(id)).
    void ShowPicture(platform::Sprite& image, const std::string& photoId,
                     platform::ImageRef picture);

    // Downloads asked for and not answered yet; cache files being read.
    std::size_t PendingDownloads() const { return downloading.size(); }
    std::size_t PendingReads() const { return reading.size(); }

private:
    void OnDownloaded(const std::string& photoId, bool ok, const std::string& body);
    void ReadInBackground(const std::string& photoId);
    void OnRead(const std::string& photoId, platform::ImageRef picture, const std::string& why);
    void ShowToWaiting(const std::string& photoId, const platform::ImageRef& picture);
    void StopWorker();
    void Work();

    platform::Application* app = nullptr;
    HttpClient* http = nullptr;
    std::filesystem::path dir;
    std::string photoUrl;
    // The photo each waiting image wants, by node (the last ask wins).
    struct Wanted {
        platform::NodeRef image;
        std::string photoId;
    };
    std::unordered_map<const void*, Wanted> wanted;
    std::unordered_map<std::string, int> downloading;  // photo id -> asks
    std::unordered_map<std::string, int> reading;      // photo id -> asks

    // The worker that reads and decodes cache files: (photo id, path) in, results posted.
    struct ReadJob {
        std::string photoId;
        std::filesystem::path path;
        platform::LifeToken owner;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ReadJob> jobs;
    bool stopping = false;
    std::thread worker;
    std::unique_ptr<platform::Lifetime> life = std::make_unique<platform::Lifetime>();
};

}  // namespace profile
