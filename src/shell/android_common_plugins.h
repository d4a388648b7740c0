#pragma once
// AndroidCommonPlugins: the game's facade for the phone-side services of the app (the
// Android class "com.brellix.AndroidCommonPlugins"). One shared instance, created on
// first use; it binds itself to the platform's device services. On the desktop those
// are platform::DesktopDevice, installed by the app with SetPlatformBackend.
//
// Unbound (no backend installed, or binding failed) every operation does nothing:
// texts come back empty, booleans false, the int result 0. A fresh instance made with
// the default constructor stays unbound, which is how tests reach that behaviour.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"

namespace shell {

class AndroidCommonPlugins {
public:
    // The shared instance; the first call runs Init.
    static AndroidCommonPlugins& GetInstance();
    // The services the shared instance binds to; set once at start-up, before first use.
    static void SetPlatformBackend(std::shared_ptr<platform::DeviceServices> backend);

    AndroidCommonPlugins() = default;

    // Binding
    bool Init();  // binds to the platform backend unless already bound; false when none
    void Bind(std::shared_ptr<platform::DeviceServices> backend);
    void Unbind();
    bool IsBound() const { return backend != nullptr; }

    // Used by the game
    std::string GetDeviceId();                                 // "getDeviceId"
    bool HaveInternetConnection();                             // "haveInternetConnection"
    void Vibrate(int milliseconds);                            // "vibrate"; callers pass 100
    void BrowsePhoto(const std::string& messageReceiverName);  // "browsePhoto"; the path later
                                                               // reaches OnImagePathReceived
    // Where the device shows its vibrations on screen (the desktop's board shake): the
    // listener runs after each vibration until its owner ends. Unbound, nothing happens.
    void AddVibrationListener(const platform::LifeToken& owner,
                              std::function<void(int milliseconds)> listener);
    // Offered, not used by the game
    std::string GetLanguage();         // "getLanguage"
    std::string GetCountryCode();      // "getCountryCode"
    std::string GetDeviceOSVersion();  // "getDeviceOSVersion"
    void ShowShareDialog(const std::string& title, const std::string& subject,
                         const std::string& message);  // "showShareDialog"
    void CopyToClipboard(const std::string& text);     // "copyToClipboard"
    int ShowMessageDialog(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttonLabels,
                          bool cancellable);  // "showMessageDialog"
    void ShowProgressDialog(const std::string& title, const std::string& message,
                            bool cancellable);  // "showProgressDialog"
    void DismissProgressDialog();               // "dismissProgressDialog"
    void OpenFacebookURL(const std::string& appLink,
                         const std::string& webLink);  // "openFacebookURL"

private:
    std::shared_ptr<platform::DeviceServices> backend;
};

}  // namespace shell
