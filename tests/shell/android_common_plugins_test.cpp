/*
 * Checks the facade that passes device operations on to a bound platform::DeviceServices and gives
 * empty answers while nothing is bound. A recording fake shows which calls arrive and in what
 * form; the desktop device then stands behind the shared instance, with its files kept in a
 * temporary folder. The last test follows a photo request all the way round: the facade hands the
 * device a receiver name, a later pick calls back with that name and a path, and the path goes to
 * a matching node in the application's world.
 */
#include "shell/android_common_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/application.h"
#include "platform/device_desktop.h"
#include "platform/png.h"
#include "shell/image_path_receiver.h"
#include "support/temp_dir.h"

namespace shell {
namespace {

// Device services that record what reaches them.
class RecordingDevice : public platform::DeviceServices {
public:
    // Entries are kept in call order. The plain queries below add none, so the list holds only
    // actions and dialogs.
    std::vector<std::string> calls;
    // The fixed answers here differ from the empty ones of an unbound facade, so a value that gets
    // through proves it came from the device.
    std::string DeviceId() override { return "device-1"; }
    bool HaveInternetConnection() override { return true; }
    void Vibrate(int ms) override { calls.push_back("vibrate " + std::to_string(ms)); }
    void BrowsePhoto(const std::string& receiver) override {
        calls.push_back("browse " + receiver);
    }
    std::string Language() override { return "vi"; }
    std::string CountryCode() override { return "VN"; }
    std::string OSVersion() override { return "Linux 6"; }
    void ShowShareDialog(const std::string& t, const std::string& s,
                         const std::string& m) override {
        calls.push_back("share " + t + "|" + s + "|" + m);
    }
    void CopyToClipboard(const std::string& text) override { calls.push_back("copy " + text); }
    int ShowMessageDialog(const std::string& t, const std::string& m,
                          const std::vector<std::string>& b, bool c) override {
        // Of the string list only its size is recorded, so two buttons appear as |2, followed by
        // |c when the flag is set.
        calls.push_back("message " + t + "|" + m + "|" + std::to_string(b.size()) +
                        (c ? "|c" : ""));
        // Not 0, which is what the unbound facade returns for the same call.
        return 2;
    }
    void ShowProgressDialog(const std::string& t, const std::string& m, bool) override {
        calls.push_back("progress " + t + "|" + m);
    }
    void DismissProgressDialog() override { calls.push_back("dismiss"); }
    void OpenFacebookURL(const std::string& a, const std::string& w) override {
        calls.push_back("facebook " + a + "|" + w);
    }
};

TEST(AndroidCommonPlugins, UnboundDoesNothingAndAnswersEmpty) {
    AndroidCommonPlugins plugins;
    EXPECT_FALSE(plugins.IsBound());
    EXPECT_EQ(plugins.GetDeviceId(), "");
    EXPECT_FALSE(plugins.HaveInternetConnection());
    EXPECT_EQ(plugins.GetLanguage(), "");
    EXPECT_EQ(plugins.GetCountryCode(), "");
    EXPECT_EQ(plugins.GetDeviceOSVersion(), "");
    EXPECT_EQ(plugins.ShowMessageDialog("t", "m", {"ok"}, true), 0);
    // These return nothing to compare; the test only needs them to come back without a device
    // behind them.
    plugins.Vibrate(100);
    plugins.BrowsePhoto("GUISettings");
    plugins.ShowShareDialog("t", "s", "m");
    plugins.CopyToClipboard("x");
    plugins.ShowProgressDialog("t", "m", false);
    plugins.DismissProgressDialog();
    plugins.OpenFacebookURL("fb://page", "https://example.invalid");
}

TEST(AndroidCommonPlugins, BoundForwardsEveryOperation) {
    auto device = std::make_shared<RecordingDevice>();
    AndroidCommonPlugins plugins;
    // The test keeps its own shared pointer so that it can read the recorded calls afterwards.
    plugins.Bind(device);
    EXPECT_EQ(plugins.GetDeviceId(), "device-1");
    EXPECT_TRUE(plugins.HaveInternetConnection());
    EXPECT_EQ(plugins.GetLanguage(), "vi");
    EXPECT_EQ(plugins.GetCountryCode(), "VN");
    EXPECT_EQ(plugins.GetDeviceOSVersion(), "Linux 6");
    plugins.Vibrate(100);
    plugins.BrowsePhoto("GUISettings");
    EXPECT_EQ(plugins.ShowMessageDialog("Title", "Body", {"ok", "cancel"}, true), 2);
    plugins.ShowShareDialog("t", "s", "m");
    plugins.CopyToClipboard("x");
    plugins.ShowProgressDialog("t", "m", false);
    plugins.DismissProgressDialog();
    plugins.OpenFacebookURL("a", "w");
    // Comparing the whole list checks order and count as well as content. The message body arrives
    // as "\nBody\n": the facade puts a line break on both sides of it, while the other texts pass
    // unchanged.
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"vibrate 100", "browse GUISettings",
                                        "message Title|\nBody\n|2|c", "share t|s|m", "copy x",
                                        "progress t|m", "dismiss", "facebook a|w"}));
    // After unbinding, the facade falls back to the empty answer although the device object still
    // exists.
    plugins.Unbind();
    EXPECT_EQ(plugins.GetDeviceId(), "");
}

TEST(AndroidCommonPlugins, SharedInstanceBindsToTheDesktopDevice) {
    testing_support::TempDir dir;
    platform::DesktopDeviceConfig config;
    config.dataDir = dir.Path();
    // Routing tables without a single route: the device's answer, not the facade's default.
    config.procNet = dir.Path() / "net";
    std::filesystem::create_directories(config.procNet);
    // Only the column header is written, so the table can be read but holds no route.
    testing_support::WriteFile(config.procNet / "route", "Iface\tDestination\tGateway\tFlags\n");
    auto device = std::make_shared<platform::DesktopDevice>(config);
    // The backend is set before the instance is fetched, and the instance is then expected to be
    // bound without a Bind call.
    AndroidCommonPlugins::SetPlatformBackend(device);
    AndroidCommonPlugins& plugins = AndroidCommonPlugins::GetInstance();
    ASSERT_TRUE(plugins.IsBound());
    std::string id = plugins.GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    // A second query must return the same 32 characters, and the file in the data folder must hold
    // them plus a line break.
    EXPECT_EQ(plugins.GetDeviceId(), id);
    EXPECT_EQ(testing_support::ReadFile(dir / "device_id"), id + "\n");
    EXPECT_FALSE(plugins.HaveInternetConnection());
    plugins.Vibrate(100);
    EXPECT_EQ(device->VibrationCount(), 1u);
    EXPECT_EQ(device->LastVibrationMs(), 100);
    // The instance and the backend are reached through static functions and outlast this test, so
    // both are cleared here; otherwise later tests could meet this device.
    plugins.Unbind();
    AndroidCommonPlugins::SetPlatformBackend(nullptr);
}

// A page that asks for a photo, as the settings page does.
class PhotoPage final : public platform::Node, public ImagePathReceiver {
public:
    // Keeps every path rather than the last one, so a repeated delivery shows up as a second
    // entry.
    std::vector<std::string> received;
    void OnImagePathReceived(const std::string& path) override { received.push_back(path); }
};

TEST(AndroidCommonPlugins, APickedPhotoReachesThePageThatAskedByName) {
    testing_support::TempDir dir;
    platform::DesktopDeviceConfig config;
    config.dataDir = dir.Path();
    auto device = std::make_shared<platform::DesktopDevice>(config);
    platform::VirtualClock clock;
    platform::Application app(clock);
    // The callback holds the application by reference, and the device is declared first and so
    // outlives it: no photo may be picked once app is gone. The result of DeliverImagePath is
    // dropped, so the device never learns whether a page was found.
    device->SetPhotoReceiver([&](const std::string& receiver, const std::string& path) {
        DeliverImagePath(app.World(), receiver, path);
    });
    AndroidCommonPlugins plugins;
    plugins.Bind(device);

    app.World().Add<platform::Node>("GUISettings");  // same name, no receiver: passed over
    auto* panel = app.World().Add<platform::Node>("Panel");
    // Placed below Panel, so the search has to go deeper than the top level and continue past the
    // first node of that name.
    auto* page = panel->Add<PhotoPage>("GUISettings");
    page->SetActive(false);  // a hidden page still gets its answer
    std::string error, photo = (dir / "me.png").string();
    ASSERT_TRUE(platform::WritePngFile(photo, platform::Image(3, 3), &error)) << error;

    plugins.BrowsePhoto("GUISettings");
    EXPECT_TRUE(device->PickPhoto(photo, &error)) << error;
    EXPECT_EQ(page->received, std::vector<std::string>{photo});
    EXPECT_FALSE(device->PickPhoto(photo, &error)) << "one answer per request";
    EXPECT_EQ(page->received.size(), 1u);

    // The page is gone before the player picks: nothing is delivered, nothing breaks.
    plugins.BrowsePhoto("GUISettings");
    panel->Destroy();
    // Destroy alone is not relied on: the application is advanced by a short step before the world
    // is searched again. From here on page must not be read.
    app.Advance(0.02);
    // True because a request was open and the file could be picked, not because anyone received
    // it. The direct delivery below returns false even though the plain GUISettings node is still
    // there.
    EXPECT_TRUE(device->PickPhoto(photo, &error));
    EXPECT_FALSE(DeliverImagePath(app.World(), "GUISettings", photo));
}

}  // namespace
}  // namespace shell
