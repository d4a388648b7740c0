/*
 * Passes the game's device calls on to a platform::DeviceServices object. SetPlatformBackend
 * stores that object in a static slot, and the first GetInstance copies the pointer into the
 * shared instance through Init. From then on each operation tests the instance's own pointer and
 * forwards the call or falls back to an empty result. The slot and the instance hold separate
 * references, so changing one does not change the other.
 */
#include "shell/android_common_plugins.h"

#include <spdlog/spdlog.h>

namespace shell {

namespace {

// A function-local static is built on first use, so the slot can be filled during start-up
// whatever the order in which other statics are built.
std::shared_ptr<platform::DeviceServices>& PlatformBackend() {
    static std::shared_ptr<platform::DeviceServices> backend;
    return backend;
}

}  // namespace

AndroidCommonPlugins& AndroidCommonPlugins::GetInstance() {
    static AndroidCommonPlugins instance;
    static bool initialised = false;
    // Init is tried once, whatever its result. If GetInstance runs before SetPlatformBackend, the
    // instance stays unbound until Init or Bind is called on it directly.
    if (!initialised) {
        initialised = true;
        instance.Init();
    }
    return instance;
}

void AndroidCommonPlugins::SetPlatformBackend(std::shared_ptr<platform::DeviceServices> backend) {
    PlatformBackend() = std::move(backend);
}

bool AndroidCommonPlugins::Init() {
    // A backend given through Bind is kept; Init does not replace it with the platform's.
    if (IsBound()) return true;
    if (!PlatformBackend()) {
        spdlog::info("plug-in: no device services on this platform; the facade stays unbound");
        return false;
    }
    backend = PlatformBackend();
    return true;
}

void AndroidCommonPlugins::Bind(std::shared_ptr<platform::DeviceServices> services) {
    // Replaces any earlier backend; a null pointer has the same effect as Unbind.
    backend = std::move(services);
}

void AndroidCommonPlugins::Unbind() {
    // Drops only this instance's reference. The platform slot keeps its own, so a later Init binds
    // again.
    backend.reset();
}

std::string AndroidCommonPlugins::GetDeviceId() {
    return backend ? backend->DeviceId() : "";
}

bool AndroidCommonPlugins::HaveInternetConnection() {
    return backend ? backend->HaveInternetConnection() : false;
}

void AndroidCommonPlugins::Vibrate(int milliseconds) {
    if (backend) backend->Vibrate(milliseconds);
}

void AndroidCommonPlugins::AddVibrationListener(const platform::LifeToken& owner,
                                                std::function<void(int milliseconds)> listener) {
    if (backend) backend->AddVibrationListener(owner, std::move(listener));
}

void AndroidCommonPlugins::BrowsePhoto(const std::string& messageReceiverName) {
    if (backend) backend->BrowsePhoto(messageReceiverName);
}

std::string AndroidCommonPlugins::GetLanguage() {
    return backend ? backend->Language() : "";
}

std::string AndroidCommonPlugins::GetCountryCode() {
    return backend ? backend->CountryCode() : "";
}

std::string AndroidCommonPlugins::GetDeviceOSVersion() {
    return backend ? backend->OSVersion() : "";
}

void AndroidCommonPlugins::ShowShareDialog(const std::string& title, const std::string& subject,
                                           const std::string& message) {
    if (backend) backend->ShowShareDialog(title, subject, message);
}

void AndroidCommonPlugins::CopyToClipboard(const std::string& text) {
    if (backend) backend->CopyToClipboard(text);
}

int AndroidCommonPlugins::ShowMessageDialog(const std::string& title, const std::string& message,
                                            const std::vector<std::string>& buttonLabels,
                                            bool cancellable) {
    // The phone side shows the message between two line breaks.
    return backend
               ? backend->ShowMessageDialog(title, "\n" + message + "\n", buttonLabels, cancellable)
               : 0;
}

void AndroidCommonPlugins::ShowProgressDialog(const std::string& title, const std::string& message,
                                              bool cancellable) {
    if (backend) backend->ShowProgressDialog(title, message, cancellable);
}

void AndroidCommonPlugins::DismissProgressDialog() {
    if (backend) backend->DismissProgressDialog();
}

void AndroidCommonPlugins::OpenFacebookURL(const std::string& appLink, const std::string& webLink) {
    if (backend) backend->OpenFacebookURL(appLink, webLink);
}

}  // namespace shell
