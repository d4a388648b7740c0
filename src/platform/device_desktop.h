#pragma once
// The desktop's device services:
//   - the device id is a random 128-bit id in hex, created once and kept in the data
//     folder ("device_id");
//   - the internet check is a real probe of the game server's host (InternetProbe);
//   - a vibration is a logged event that the match page can observe (a board shake);
//   - the photo picker takes a file path, given by a headless command or a file dropped
//     on the window, and hands it to the page that asked for it;
//   - the services the game does not use are logged.
// Main thread only, except that the internet probe runs on its own worker.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "platform/internet_probe.h"

namespace platform {

struct DesktopDeviceConfig {
    std::filesystem::path dataDir;
    std::string serverHost = "127.0.0.1";  // the game server's host, a deployment setting
    std::uint16_t serverPort = 9933;
    InternetProbe::Options probe;
    bool probeAtStart = true;  // so that the first question finds an answer ready
};

class DesktopDevice : public DeviceServices {
public:
    using PhotoReceiver =
        std::function<void(const std::string& receiverName, const std::string& path)>;
    using VibrationListener = std::function<void(int milliseconds)>;

    explicit DesktopDevice(DesktopDeviceConfig config);

    // DeviceServices
    std::string DeviceId() override;
    bool HaveInternetConnection() override;
    void Vibrate(int milliseconds) override;
    void BrowsePhoto(const std::string& receiverName) override;
    std::string Language() override;
    std::string CountryCode() override;
    std::string OSVersion() override;
    void ShowShareDialog(const std::string& title, const std::string& subject,
                         const std::string& message) override;
    void CopyToClipboard(const std::string& text) override;
    int ShowMessageDialog(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons, bool cancellable) override;
    void ShowProgressDialog(const std::string& title, const std::string& message,
                            bool cancellable) override;
    void DismissProgressDialog() override;
    void OpenFacebookURL(const std::string& appLink, const std::string& webLink) override;

    // Vibration, as the match page sees it
    std::uint64_t VibrationCount() const { return vibrations; }
    int LastVibrationMs() const { return lastVibrationMs; }
    void SetVibrationListener(VibrationListener listener) { onVibrate = std::move(listener); }
    void AddVibrationListener(const LifeToken& owner, VibrationListener listener) override;

    // Photo picking: the app sets where a picked path goes (the page object by name).
    void SetPhotoReceiver(PhotoReceiver receiver) { onPhoto = std::move(receiver); }
    bool PhotoRequested() const { return !photoReceiver.empty(); }
    const std::string& PhotoReceiverName() const { return photoReceiver; }
    // A path chosen by the player (headless command, file dropped on the window). The file
    // is checked first: it must be a regular file of at most kMaxPhotoFileBytes that decodes
    // as a PNG image. A good file goes to the page that asked and closes the picker; false
    // with a message (and a log line) when the file is refused or nobody asked, and then
    // nothing changes: a refused file leaves the picker open for another try.
    static constexpr std::uintmax_t kMaxPhotoFileBytes = 32u * 1024 * 1024;
    bool PickPhoto(const std::string& path, std::string* error = nullptr);

    // What the unused services last received, for tests and support.
    const std::string& ClipboardText() const { return clipboard; }
    bool ProgressShown() const { return progressShown; }

    InternetProbe& Probe() { return probe; }

private:
    DesktopDeviceConfig config;
    InternetProbe probe;
    std::string deviceId;
    std::uint64_t vibrations = 0;
    int lastVibrationMs = 0;
    VibrationListener onVibrate;
    std::vector<std::pair<LifeToken, VibrationListener>> vibrationListeners;
    std::string photoReceiver;
    PhotoReceiver onPhoto;
    std::string clipboard;
    bool progressShown = false;
};

// Reads the device id kept in dataDir, creating it on first use. A damaged file is
// moved aside and replaced. Empty with a message when the folder cannot be written.
std::string LoadOrCreateDeviceId(const std::filesystem::path& dataDir,
                                 std::string* error = nullptr);

}  // namespace platform
