#pragma once
// The desktop's device services:
//   - the device id is a random 128-bit id in hex, created once and kept in the data
//     folder ("device_id");
//   - the internet check asks whether this machine has a network, from the kernel's
//     interface and routing tables (platform/network_check.h); it never asks the game
//     server, so a server that is down is a failed connection, not "no internet";
//   - a vibration is a logged event that the match page can observe (a board shake);
//   - the photo picker takes a file path, given by a headless command or a file dropped
//     on the window, and hands it to the page that asked for it;
//   - the services the game does not use are logged.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace platform {

struct DesktopDeviceConfig {
    std::filesystem::path dataDir;
    std::filesystem::path procNet = "/proc/net";  // the routing tables ("route", "ipv6_route")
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
    // How many times owned listeners were called, over the run (a listener whose owner is
    // gone is never called).
    std::uint64_t VibrationListenerCalls() const { return listenerCalls; }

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

private:
    DesktopDeviceConfig config;
    std::string deviceId;
    std::uint64_t vibrations = 0;
    int lastVibrationMs = 0;
    VibrationListener onVibrate;
    std::vector<std::pair<LifeToken, VibrationListener>> vibrationListeners;
    std::uint64_t listenerCalls = 0;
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
