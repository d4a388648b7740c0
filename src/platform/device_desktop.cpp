/*
 * Serves the device requests on a desktop, partly from the system and partly by keeping state and
 * logging. Photo picking has two halves: BrowsePhoto stores who asked, and a later PickPhoto
 * checks the file, clears that name and calls the receiver. A vibration goes first to the single
 * plain listener, then to the listeners bound to an owner. The device id is loaded at the first
 * request and kept in memory.
 */
#include "platform/device_desktop.h"

#include <sodium.h>
#include <spdlog/spdlog.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/data_dir.h"
#include "platform/network_check.h"
#include "platform/png.h"

namespace platform {

namespace {

constexpr size_t kIdBytes = 16;

// Accepts 32 lowercase hex digits, the form sodium_bin2hex writes; an uppercase digit makes the id
// invalid.
bool ValidId(std::string_view id) {
    return id.size() == kIdBytes * 2 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// "zh_TW.UTF-8" → language "zh", region "TW".
std::string LocaleName() {
    // The first non-empty variable wins, so LC_ALL overrides the other two.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

}  // namespace

// Each round reads the file and, if it is missing or damaged, publishes a new id. Another round
// follows when some other process published first, so that both end up with the same id.
std::string LoadOrCreateDeviceId(const std::filesystem::path& dataDir, std::string* error) {
    auto path = dataDir / "device_id";
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string text, why;
        ReadResult read = ReadWholeFile(path, text, &why);
        // A file that exists but cannot be read is not treated as missing, so a passing I/O error
        // does not cost the installation its id.
        if (read == ReadResult::Failed) {
            if (error) *error = why;
            return "";
        }
        if (read == ReadResult::Ok) {
            // Drops the newline added at creation; a file without one is accepted as well.
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (ValidId(text)) return text;
            auto aside = MoveAside(path, "unreadable", &why);
            spdlog::error("device: {} is damaged{}", path.string(),
                          aside.empty() ? "" : "; moved to " + aside.string());
            // The damaged file still holds the name, and PublishFileOnce does not replace a file,
            // so going on would be pointless.
            if (aside.empty()) {
                if (error) *error = why;
                return "";
            }
        }
        if (!EnsureDataDir(dataDir, &why)) {
            if (error) *error = why;
            return "";
        }
        // sodium_init returns 1 when it was already initialized, so just a negative result is a
        // failure.
        if (sodium_init() < 0) {
            if (error) *error = "no random source";
            return "";
        }
        unsigned char bytes[kIdBytes];
        randombytes_buf(bytes, sizeof bytes);
        std::string id(kIdBytes * 2, '0');
        // Writes 32 digits and a terminating null; the extra byte is the string's own terminator.
        sodium_bin2hex(id.data(), id.size() + 1, bytes, sizeof bytes);
        bool existed = false;
        if (PublishFileOnce(path, id + "\n", 0600, &existed, &why)) return id;
        // Tells a lost race, which the next round settles by reading, from a real write error.
        if (!existed) {
            if (error) *error = why;
            return "";
        }
        // Another process created it first: use theirs.
    }
    if (error) *error = path.string() + " keeps changing";
    return "";
}

DesktopDevice::DesktopDevice(DesktopDeviceConfig cfg) : config(std::move(cfg)) {}

std::string DesktopDevice::DeviceId() {
    // A failed load leaves this empty, so the next call tries again.
    if (!deviceId.empty()) return deviceId;
    std::string error;
    deviceId = LoadOrCreateDeviceId(config.dataDir, &error);
    if (deviceId.empty()) spdlog::error("device: no device id: {}", error);
    return deviceId;
}

bool DesktopDevice::HaveInternetConnection() {
    bool has = MachineHasNetwork(config.procNet);
    if (!has) spdlog::info("device: no network (no interface with a route besides loopback)");
    return has;
}

void DesktopDevice::Vibrate(int milliseconds) {
    ++vibrations;
    lastVibrationMs = milliseconds;
    spdlog::info("device: vibrate {} ms", milliseconds);
    if (onVibrate) onVibrate(milliseconds);
    std::erase_if(vibrationListeners, [](const auto& l) { return !l.first.Alive(); });
    // A copy: a listener may subscribe another one, or end its own owner.
    auto listeners = vibrationListeners;
    // The owner is checked again here because an earlier listener in this round may have ended it.
    // A listener added during the round is first called at the next vibration.
    for (const auto& [owner, listener] : listeners)
        if (owner.Alive()) {
            ++listenerCalls;
            listener(milliseconds);
        }
}

void DesktopDevice::AddVibrationListener(const LifeToken& owner, VibrationListener listener) {
    assert(listener);
    // Pruning here too keeps the list from growing when pages come and go without a vibration.
    std::erase_if(vibrationListeners, [](const auto& l) { return !l.first.Alive(); });
    vibrationListeners.emplace_back(owner, std::move(listener));
}

void DesktopDevice::BrowsePhoto(const std::string& receiverName) {
    // A newer request replaces one still waiting.
    photoReceiver = receiverName;
    spdlog::info("device: photo picker open for \"{}\"; drop an image file or give its path",
                 receiverName);
}

namespace {

// Empty when `path` names a photo the game can use, else why not.
std::string CheckPhotoFile(const std::string& path) {
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file passes.
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return "\"" + path + "\" does not exist";
    if (!std::filesystem::is_regular_file(status)) return "\"" + path + "\" is not a file";
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return "\"" + path + "\" cannot be read: " + ec.message();
    // The size is tested before decoding, so a huge file is not loaded first.
    if (size > DesktopDevice::kMaxPhotoFileBytes)
        return "\"" + path + "\" is too large for a photo (" + std::to_string(size) + " bytes)";
    // The decoded image is thrown away; decoding serves as the test, and the receiver gets the
    // path.
    Image image;
    std::string why;
    if (!ReadPngFile(path, &image, &why))
        return "\"" + path + "\" is not a readable image (" + why + ")";
    return "";
}

}  // namespace

bool DesktopDevice::PickPhoto(const std::string& path, std::string* error) {
    std::string why = CheckPhotoFile(path);
    if (!why.empty()) {
        spdlog::warn("device: photo refused: {}", why);
        if (error) *error = why;
        return false;
    }
    if (photoReceiver.empty()) {
        spdlog::warn("device: photo \"{}\" ignored: no page asked for a photo", path);
        if (error) *error = "no page asked for a photo";
        return false;
    }
    std::string receiver;
    // The name is taken out before the callback runs, so a receiver that calls BrowsePhoto again
    // keeps its new request.
    receiver.swap(photoReceiver);
    spdlog::info("device: photo \"{}\" picked for \"{}\"", path, receiver);
    if (onPhoto) onPhoto(receiver, path);
    return true;
}

std::string DesktopDevice::Language() {
    std::string locale = LocaleName();
    size_t end = locale.find_first_of("_.@");
    std::string code = locale.substr(0, end);
    // "C.UTF-8" is cut to "C", which names no language, so English is reported.
    return code == "C" || code == "POSIX" ? "en" : code;
}

std::string DesktopDevice::CountryCode() {
    std::string locale = LocaleName();
    size_t start = locale.find('_');
    if (start == std::string::npos) return "";
    // In "zh_TW.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters give
    // "TW". Without a suffix the length is huge and substr stops at the end.
    return locale.substr(start + 1, locale.find_first_of(".@", start) - start - 1);
}

std::string DesktopDevice::OSVersion() {
    utsname name{};
    if (::uname(&name) != 0) return "";
    return std::string(name.sysname) + " " + name.release;
}

void DesktopDevice::ShowShareDialog(const std::string& title, const std::string& subject,
                                    const std::string& message) {
    spdlog::info("device: share \"{}\" / \"{}\": {}", title, subject, message);
}

void DesktopDevice::CopyToClipboard(const std::string& text) {
    clipboard = text;
    spdlog::info("device: copied {} bytes to the clipboard", text.size());
}

int DesktopDevice::ShowMessageDialog(const std::string& title, const std::string& message,
                                     const std::vector<std::string>& buttons, bool cancellable) {
    // The game's own modal message box serves players; this one only records the call.
    spdlog::info("device: message dialog \"{}\": {} ({} buttons{})", title, message, buttons.size(),
                 cancellable ? ", cancellable" : "");
    // Returns at once without waiting for a choice, whatever buttons were passed.
    return 0;
}

void DesktopDevice::ShowProgressDialog(const std::string& title, const std::string& message,
                                       bool cancellable) {
    progressShown = true;
    spdlog::info("device: progress \"{}\": {}{}", title, message,
                 cancellable ? " (cancellable)" : "");
}

void DesktopDevice::DismissProgressDialog() {
    // Shows are not counted: one dismissal clears the flag after several shows.
    progressShown = false;
    spdlog::info("device: progress dismissed");
}

void DesktopDevice::OpenFacebookURL(const std::string& appLink, const std::string& webLink) {
    spdlog::info("device: open Facebook page {} (app link {})", webLink, appLink);
}

}  // namespace platform
