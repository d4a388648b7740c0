#pragma once
// The phone-side services the game reaches through its plug-in facade
// (shell/android_common_plugins.h). On the desktop, DesktopDevice serves them.

#include <functional>
#include <string>
#include <vector>

#include "platform/lifetime.h"

namespace platform {

class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    // Used by the game
    virtual std::string DeviceId() = 0;          // stable identifier of this installation
    virtual bool HaveInternetConnection() = 0;   // a working connection; never blocks
    virtual void Vibrate(int milliseconds) = 0;  // one vibration
    virtual void BrowsePhoto(const std::string& receiverName) = 0;  // path arrives later

    // Pages that show a vibration on the screen (the desktop has no motor) subscribe here;
    // a listener is called after each vibration until its owner ends. A phone ignores it.
    virtual void AddVibrationListener(const LifeToken& owner,
                                      std::function<void(int milliseconds)> listener) {
        (void)owner;
        (void)listener;
    }

    // Offered, not used by the game
    virtual std::string Language() = 0;     // ISO 639 code of the system language, "zh"
    virtual std::string CountryCode() = 0;  // ISO 3166 code of the system region, "TW"
    virtual std::string OSVersion() = 0;
    virtual void ShowShareDialog(const std::string& title, const std::string& subject,
                                 const std::string& message) = 0;
    virtual void CopyToClipboard(const std::string& text) = 0;
    virtual int ShowMessageDialog(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons, bool cancellable) = 0;
    virtual void ShowProgressDialog(const std::string& title, const std::string& message,
                                    bool cancellable) = 0;
    virtual void DismissProgressDialog() = 0;
    virtual void OpenFacebookURL(const std::string& appLink, const std::string& webLink) = 0;
};

}  // namespace platform
