#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "platform/device_desktop.h"
#include "platform/lifetime.h"
#include "platform/png.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A listening socket on a free loopback port; closing it leaves a port nobody serves.
class LoopbackListener {
public:
    LoopbackListener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    std::uint16_t port = 0;

private:
    int fd = -1;
};

DesktopDeviceConfig Config(const TempDir& dir, std::uint16_t port, bool probeAtStart = false) {
    DesktopDeviceConfig config;
    config.dataDir = dir.Path() / "data";
    config.serverHost = "127.0.0.1";
    config.serverPort = port;
    config.probe.timeout = std::chrono::milliseconds(1000);
    config.probeAtStart = probeAtStart;
    return config;
}

TEST(DeviceId, CreatedOnceAndKeptOwnerOnly) {
    TempDir dir;
    std::string first = DesktopDevice(Config(dir, 1)).DeviceId();
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DesktopDevice(Config(dir, 1)).DeviceId(), first);
    EXPECT_EQ(ReadFile(dir / "data/device_id"), first + "\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "data/device_id").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TempDir other;
    EXPECT_NE(DesktopDevice(Config(other, 1)).DeviceId(), first) << "ids are random";
}

TEST(DeviceId, DamagedFileIsMovedAsideAndReplaced) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    WriteFile(dir / "data/device_id", "not an id");
    std::string id = LoadOrCreateDeviceId(dir / "data");
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(testing_support::CountFiles(dir / "data", "device_id.unreadable-"), 1);
    EXPECT_EQ(LoadOrCreateDeviceId(dir / "data"), id);
}

TEST(DeviceId, UnwritableFolderGivesEmptyIdAndAMessage) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    std::string error;
    EXPECT_EQ(LoadOrCreateDeviceId(dir / "file" / "data", &error), "");
    EXPECT_FALSE(error.empty());
}

TEST(InternetProbe, ReachesALoopbackListener) {
    LoopbackListener server;
    std::string error;
    EXPECT_TRUE(
        InternetProbe::Probe("127.0.0.1", server.port, std::chrono::milliseconds(1000), &error))
        << error;
    server.Close();
    EXPECT_FALSE(
        InternetProbe::Probe("127.0.0.1", server.port, std::chrono::milliseconds(1000), &error));
    EXPECT_FALSE(error.empty());
}

TEST(InternetProbe, AnswerIsCachedAndRefreshedInTheBackground) {
    LoopbackListener server;
    InternetProbe probe("127.0.0.1", server.port,
                        {std::chrono::milliseconds(1000), std::chrono::hours(1)});
    EXPECT_FALSE(probe.LastResult().has_value());
    EXPECT_TRUE(probe.Reachable()) << "no answer yet counts as reachable";
    ASSERT_TRUE(probe.WaitForResult(std::chrono::seconds(5)));
    EXPECT_EQ(probe.LastResult(), std::optional<bool>(true));
    server.Close();
    EXPECT_TRUE(probe.Reachable()) << "cached";
    EXPECT_EQ(probe.ProbeCount(), 1u);
    probe.Refresh();
    ASSERT_TRUE(probe.WaitForResult(std::chrono::seconds(5)));
    EXPECT_EQ(probe.ProbeCount(), 2u);
    EXPECT_FALSE(probe.Reachable());
}

TEST(InternetProbe, StaleAnswerStartsANewProbe) {
    LoopbackListener server;
    InternetProbe probe("127.0.0.1", server.port,
                        {std::chrono::milliseconds(1000), std::chrono::milliseconds(0)});
    probe.Refresh();
    ASSERT_TRUE(probe.WaitForResult(std::chrono::seconds(5)));
    server.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(probe.Reachable()) << "the old answer while the new probe runs";
    ASSERT_TRUE(probe.WaitForResult(std::chrono::seconds(5)));
    EXPECT_EQ(probe.ProbeCount(), 2u);
    EXPECT_EQ(probe.LastResult(), std::optional<bool>(false));
}

TEST(DesktopDevice, InternetCheckProbesTheConfiguredHost) {
    TempDir dir;
    LoopbackListener server;
    DesktopDevice device(Config(dir, server.port, true));
    ASSERT_TRUE(device.Probe().WaitForResult(std::chrono::seconds(5)));
    EXPECT_TRUE(device.HaveInternetConnection());
    LoopbackListener other;
    int closedPort = other.port;
    other.Close();
    DesktopDevice offline(Config(dir, static_cast<std::uint16_t>(closedPort), true));
    ASSERT_TRUE(offline.Probe().WaitForResult(std::chrono::seconds(5)));
    EXPECT_FALSE(offline.HaveInternetConnection());
}

TEST(DesktopDevice, VibrationIsAnObservableEvent) {
    TempDir dir;
    DesktopDevice device(Config(dir, 1));
    std::vector<int> seen;
    device.SetVibrationListener([&](int ms) { seen.push_back(ms); });
    device.Vibrate(100);
    device.Vibrate(100);
    EXPECT_EQ(device.VibrationCount(), 2u);
    EXPECT_EQ(device.LastVibrationMs(), 100);
    EXPECT_EQ(seen, (std::vector<int>{100, 100}));
}

TEST(DesktopDevice, PickedPhotoGoesToThePageThatAsked) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePngFile((dir / "me.png").string(), Image(5, 4), &error)) << error;
    DesktopDevice device(Config(dir, 1));
    std::vector<std::pair<std::string, std::string>> delivered;
    device.SetPhotoReceiver([&](const std::string& receiver, const std::string& path) {
        delivered.emplace_back(receiver, path);
    });
    EXPECT_FALSE(device.PickPhoto((dir / "me.png").string(), &error)) << "nobody asked";
    EXPECT_EQ(error, "no page asked for a photo");
    device.BrowsePhoto("GUISettings");
    EXPECT_TRUE(device.PhotoRequested());
    EXPECT_TRUE(device.PickPhoto((dir / "me.png").string(), &error)) << error;
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, "GUISettings");
    EXPECT_EQ(delivered[0].second, (dir / "me.png").string());
    EXPECT_FALSE(device.PhotoRequested());
    EXPECT_FALSE(device.PickPhoto((dir / "me.png").string(), &error)) << "one pick per request";
    EXPECT_EQ(delivered.size(), 1u);
}

TEST(DesktopDevice, APickThatIsNoReadableImageIsRefusedAndThePickerStaysOpen) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePngFile((dir / "good.png").string(), Image(2, 2), &error)) << error;
    std::string png = ReadFile(dir / "good.png");
    WriteFile(dir / "notes.png", "png bytes");
    WriteFile(dir / "empty.png", "");
    WriteFile(dir / "cut.png", png.substr(0, png.size() / 2));
    std::filesystem::create_directory(dir / "folder.png");
    {  // larger than a photo may be; sparse, so it costs no disk
        std::ofstream big(dir / "big.png", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(DesktopDevice::kMaxPhotoFileBytes));
        big.put('x');
    }
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"missing.png", "does not exist"},     {"folder.png", "is not a file"},
        {"notes.png", "not a readable image"}, {"empty.png", "not a readable image"},
        {"cut.png", "not a readable image"},   {"big.png", "too large"},
    };
    DesktopDevice device(Config(dir, 1));
    int delivered = 0;
    device.SetPhotoReceiver([&](const std::string&, const std::string&) { ++delivered; });
    device.BrowsePhoto("GUISettings");
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(device.PickPhoto((dir / c.file).string(), &error)) << c.file;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
        EXPECT_TRUE(device.PhotoRequested()) << c.file;
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(device.PickPhoto((dir / "good.png").string(), &error)) << error;
    EXPECT_EQ(delivered, 1);
}

TEST(DesktopDevice, VibrationListenersLiveAsLongAsTheirOwners) {
    TempDir dir;
    DesktopDevice device(Config(dir, 1));
    std::vector<std::string> seen;
    auto page = std::make_unique<Lifetime>();
    Lifetime other;
    device.AddVibrationListener(page->Token(),
                                [&](int ms) { seen.push_back("page " + std::to_string(ms)); });
    device.AddVibrationListener(other.Token(),
                                [&](int ms) { seen.push_back("other " + std::to_string(ms)); });
    device.Vibrate(100);
    page.reset();  // the page is gone
    device.Vibrate(50);
    EXPECT_EQ(seen, (std::vector<std::string>{"page 100", "other 100", "other 50"}));
}

TEST(DesktopDevice, LocaleAndSystemTexts) {
    TempDir dir;
    DesktopDevice device(Config(dir, 1));
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(device.Language(), "zh");
    EXPECT_EQ(device.CountryCode(), "TW");
    ::setenv("LC_ALL", "vi_VN", 1);
    EXPECT_EQ(device.CountryCode(), "VN");
    ::unsetenv("LC_ALL");
    EXPECT_NE(device.OSVersion().find("Linux"), std::string::npos);
    device.CopyToClipboard("12345678");
    EXPECT_EQ(device.ClipboardText(), "12345678");
    device.ShowProgressDialog("t", "m", false);
    EXPECT_TRUE(device.ProgressShown());
    device.DismissProgressDialog();
    EXPECT_FALSE(device.ProgressShown());
}

}  // namespace
}  // namespace platform
