/*
 * Device calls are answered from public fields or constants, so a test can change the id or the
 * connection state between calls and read back the requested vibrations in order.
 */
#pragma once
// Device services for tests: a fixed device id, a set internet answer, the vibrations
// felt; everything else does nothing.

#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace testing_support {

class FakeDevice : public platform::DeviceServices {
public:
    explicit FakeDevice(std::string id = "device-1", bool internet = true)
        : id(std::move(id)), internet(internet) {}

    std::string DeviceId() override { return id; }
    bool HaveInternetConnection() override { return internet; }
    void Vibrate(int ms) override { vibrations.push_back(ms); }
    void BrowsePhoto(const std::string&) override {}
    std::string Language() override { return "en"; }
    std::string CountryCode() override { return "US"; }
    std::string OSVersion() override { return "test"; }
    void ShowShareDialog(const std::string&, const std::string&, const std::string&) override {}
    void CopyToClipboard(const std::string&) override {}
    int ShowMessageDialog(const std::string&, const std::string&, const std::vector<std::string>&,
                          bool) override {
        // Returns at once with the same answer whatever buttons are passed, so code that asks the
        // user a question does not block a test.
        return 0;
    }
    void ShowProgressDialog(const std::string&, const std::string&, bool) override {}
    void DismissProgressDialog() override {}
    void OpenFacebookURL(const std::string&, const std::string&) override {}

    // Read afresh on each call, so a change made by a test shows at the next DeviceId().
    std::string id;
    bool internet;
    std::vector<int> vibrations;
};

}  // namespace testing_support
