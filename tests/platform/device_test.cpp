/*
 * Tests the desktop device against real files in temporary directories: its id, network check,
 * vibration, photo picking, locale and clipboard. Config places the device's data under the test's
 * directory, so devices built from the same directory share one id file. The network rules are
 * tested first as plain functions on routing table texts, then once through a device that reads
 * such tables from a folder. Photo picking is a small state machine: BrowsePhoto opens a request,
 * a successful PickPhoto closes it and a refused one leaves it open.
 */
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
#include "platform/network_check.h"
#include "platform/png.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Only names the "data" folder and does not create it, so the id tests also cover its creation.
// The directory must outlive the devices, because they work inside it.
DesktopDeviceConfig Config(const TempDir& dir) {
    DesktopDeviceConfig config;
    config.dataDir = dir.Path() / "data";
    return config;
}

TEST(DeviceId, CreatedOnceAndKeptOwnerOnly) {
    TempDir dir;
    // The device is a temporary and gone after this statement, so the equal id from the next one
    // must have come from the file.
    std::string first = DesktopDevice(Config(dir)).DeviceId();
    ASSERT_EQ(first.size(), 32u);
    // The id is 32 lower-case hexadecimal digits; on disk a newline follows, which is not part of
    // the id.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DesktopDevice(Config(dir)).DeviceId(), first);
    EXPECT_EQ(ReadFile(dir / "data/device_id"), first + "\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "data/device_id").c_str(), &st), 0);
    // Only the permission bits are compared; 0600 lets nobody but the owner read or write the id.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TempDir other;
    EXPECT_NE(DesktopDevice(Config(other)).DeviceId(), first) << "ids are random";
}

TEST(DeviceId, DamagedFileIsMovedAsideAndReplaced) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    WriteFile(dir / "data/device_id", "not an id");
    std::string id = LoadOrCreateDeviceId(dir / "data");
    EXPECT_EQ(id.size(), 32u);
    // The damaged file is kept under a new name and not overwritten. The second load below returns
    // the same id and so proves that the replacement was written.
    EXPECT_EQ(testing_support::CountFiles(dir / "data", "device_id.unreadable-"), 1);
    EXPECT_EQ(LoadOrCreateDeviceId(dir / "data"), id);
}

TEST(DeviceId, UnwritableFolderGivesEmptyIdAndAMessage) {
    TempDir dir;
    // A plain file stands where a parent folder is needed. That fails for every user, while a
    // folder without write permission would not stop root.
    WriteFile(dir / "file", "x");
    std::string error;
    EXPECT_EQ(LoadOrCreateDeviceId(dir / "file" / "data", &error), "");
    EXPECT_FALSE(error.empty());
}

// ---- Network check ------------------------------------------------------------------------

// The tables of a machine with eth0 routed (a default route and its subnet), as the
// kernel prints them.
constexpr const char* kIpv4Routed =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// A readable table without any route, as opposed to "", which the cases use for a table that could
// not be read.
constexpr const char* kIpv4HeaderOnly =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// The table has rows but no usable route: wlan0 appears only with its link-local (fe80) and
// multicast (ff00) entries, and the row that covers every address belongs to lo.
constexpr const char* kIpv6LoopbackAndLinkLocal =
    "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n"
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     wlan0\n"
    "ff000000000000000000000000000000 08 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000003 00000000 00000001     wlan0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
// A route to a global subnet, without a gateway or a default route, is enough to count as a
// network.
constexpr const char* kIpv6Global =
    "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     wlan0\n";

// The flags after the name are up, running, loopback and has an address, in that order; the cases
// below spell out their own interfaces in the same way.
const NetworkInterface kLo{"lo", true, true, true, true};
const NetworkInterface kEth0{"eth0", true, true, false, true};
const NetworkInterface kWlan0{"wlan0", true, true, false, true};

// The two table fields hold the whole text of the IPv4 and the IPv6 routing table, not paths to
// them.
struct NetworkCase {
    const char* name;
    std::vector<NetworkInterface> interfaces;
    const char* ipv4;
    const char* ipv6;
    bool expected;
};

// Makes GoogleTest show the case name in failure output.
void PrintTo(const NetworkCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkCheckTest : public ::testing::TestWithParam<NetworkCase> {};

// RoutedInterfaces turns the two texts into the set of routed interfaces and HasNetwork matches it
// against the interface list. A route and a usable state must meet in the same interface.
TEST_P(NetworkCheckTest, AnInterfaceBesidesLoopbackWithARoute) {
    const NetworkCase& c = GetParam();
    EXPECT_EQ(HasNetwork(c.interfaces, RoutedInterfaces(c.ipv4, c.ipv6)), c.expected);
}

// The rows for down, no carrier and no address keep the routed eth0 table of the first row and
// change only the flags, so a failure points at one condition. The last two rows check that empty
// or malformed tables give no network.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkCheckTest,
    ::testing::Values(
        NetworkCase{"ethernet with a default route", {kLo, kEth0}, kIpv4Routed, "", true},
        NetworkCase{"loopback alone", {kLo}, kIpv4HeaderOnly, kIpv6LoopbackAndLinkLocal, false},
        NetworkCase{"an interface without any route", {kLo, kEth0}, kIpv4HeaderOnly, "", false},
        NetworkCase{"the route's interface is down",
                    {kLo, {"eth0", false, false, false, true}},
                    kIpv4Routed,
                    "",
                    false},
        NetworkCase{"up but not running (no carrier)",
                    {kLo, {"eth0", true, false, false, true}},
                    kIpv4Routed,
                    "",
                    false},
        NetworkCase{
            "no address", {kLo, {"eth0", true, true, false, false}}, kIpv4Routed, "", false},
        NetworkCase{"link-local and multicast only",
                    {kLo, kWlan0},
                    kIpv4HeaderOnly,
                    kIpv6LoopbackAndLinkLocal,
                    false},
        NetworkCase{"a global IPv6 route", {kLo, kWlan0}, kIpv4HeaderOnly, kIpv6Global, true},
        NetworkCase{"unreadable tables", {kLo, kEth0}, "", "", false},
        NetworkCase{
            "garbage in the tables", {kLo, kEth0}, "header\neth0 zz yy\n", "eth0\n", false}),
    [](const ::testing::TestParamInfo<NetworkCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "loopback
        // alone" becomes "loopback_alone". Two case names must not become equal this way, since
        // the names have to be unique.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(DesktopDevice, TheInternetCheckReadsTheRoutingTablesItIsGiven) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "net");
    DesktopDeviceConfig config = Config(dir);
    // Puts a folder of the test in place of the system's tables; the device looks there for the
    // files "route" and "ipv6_route".
    config.procNet = dir.Path() / "net";
    WriteFile(config.procNet / "route", kIpv4HeaderOnly);
    WriteFile(config.procNet / "ipv6_route", kIpv6LoopbackAndLinkLocal);
    EXPECT_FALSE(DesktopDevice(config).HaveInternetConnection()) << "only loopback has a route";
    // This machine's own interfaces with a route on every one of them.
    std::string all = kIpv4HeaderOnly;
    // Every interface gets a default route, loopback included, so the answer now depends on the
    // state of the interfaces alone.
    for (const NetworkInterface& n : ReadNetworkInterfaces())
        all += n.name + "\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
    WriteFile(config.procNet / "route", all);
    // The expected answer is worked out from the machine the test runs on. In a container with
    // nothing but loopback it is false, and the device must then say false too.
    bool anyUsable = false;
    for (const NetworkInterface& n : ReadNetworkInterfaces())
        anyUsable = anyUsable || (!n.loopback && n.up && n.running && n.hasAddress);
    EXPECT_EQ(DesktopDevice(config).HaveInternetConnection(), anyUsable);
}

TEST(DesktopDevice, VibrationIsAnObservableEvent) {
    TempDir dir;
    DesktopDevice device(Config(dir));
    std::vector<int> seen;
    // The listener runs inside Vibrate itself, as the values are there without any update in
    // between. Two equal vibrations count as two events.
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
    // The picture must be a real one, because PickPhoto also refuses files it cannot read as an
    // image.
    ASSERT_TRUE(WritePngFile((dir / "me.png").string(), Image(5, 4), &error)) << error;
    DesktopDevice device(Config(dir));
    std::vector<std::pair<std::string, std::string>> delivered;
    device.SetPhotoReceiver([&](const std::string& receiver, const std::string& path) {
        delivered.emplace_back(receiver, path);
    });
    // Even a good picture is refused while no request is open, and the receiver is not called.
    EXPECT_FALSE(device.PickPhoto((dir / "me.png").string(), &error)) << "nobody asked";
    EXPECT_EQ(error, "no page asked for a photo");
    // The name given here is what the receiver later gets together with the path, so the photo
    // finds its page.
    device.BrowsePhoto("GUISettings");
    EXPECT_TRUE(device.PhotoRequested());
    EXPECT_TRUE(device.PickPhoto((dir / "me.png").string(), &error)) << error;
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, "GUISettings");
    EXPECT_EQ(delivered[0].second, (dir / "me.png").string());
    EXPECT_FALSE(device.PhotoRequested());
    // The successful pick used up the request; another photo needs another BrowsePhoto.
    EXPECT_FALSE(device.PickPhoto((dir / "me.png").string(), &error)) << "one pick per request";
    EXPECT_EQ(delivered.size(), 1u);
}

TEST(DesktopDevice, APickThatIsNoReadableImageIsRefusedAndThePickerStaysOpen) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePngFile((dir / "good.png").string(), Image(2, 2), &error)) << error;
    std::string png = ReadFile(dir / "good.png");
    // Has the right extension but plain text inside, so the name alone cannot get a file accepted.
    WriteFile(dir / "notes.png", "png bytes");
    WriteFile(dir / "empty.png", "");
    // The first half of a good picture still begins like a PNG, so looking at the opening bytes
    // would not be enough to refuse it.
    WriteFile(dir / "cut.png", png.substr(0, png.size() / 2));
    std::filesystem::create_directory(dir / "folder.png");
    {  // larger than a photo may be; sparse, so it costs no disk
        std::ofstream big(dir / "big.png", std::ios::binary);
        // Seeking to the limit and writing one byte gives a file of kMaxPhotoFileBytes + 1, just
        // one byte too large.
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
    DesktopDevice device(Config(dir));
    int delivered = 0;
    device.SetPhotoReceiver([&](const std::string&, const std::string&) { ++delivered; });
    device.BrowsePhoto("GUISettings");
    for (const Case& c : cases) {
        // Cleared for each case, so a message left by the one before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(device.PickPhoto((dir / c.file).string(), &error)) << c.file;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
        // A refusal keeps the request open, which is why the good picture at the end goes through
        // without a second BrowsePhoto.
        EXPECT_TRUE(device.PhotoRequested()) << c.file;
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(device.PickPhoto((dir / "good.png").string(), &error)) << error;
    EXPECT_EQ(delivered, 1);
}

TEST(DesktopDevice, VibrationListenersLiveAsLongAsTheirOwners) {
    TempDir dir;
    DesktopDevice device(Config(dir));
    std::vector<std::string> seen;
    // Held by pointer so that its life can end in the middle of the test, while the device lives
    // on.
    auto page = std::make_unique<Lifetime>();
    Lifetime other;
    device.AddVibrationListener(page->Token(),
                                [&](int ms) { seen.push_back("page " + std::to_string(ms)); });
    device.AddVibrationListener(other.Token(),
                                [&](int ms) { seen.push_back("other " + std::to_string(ms)); });
    device.Vibrate(100);
    page.reset();  // the page is gone
    device.Vibrate(50);
    // Both listeners hear the first vibration, in the order they were added. The second reaches
    // only the one whose owner is still alive, and nobody had to unregister.
    EXPECT_EQ(seen, (std::vector<std::string>{"page 100", "other 100", "other 50"}));
}

TEST(DesktopDevice, LocaleAndSystemTexts) {
    TempDir dir;
    DesktopDevice device(Config(dir));
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    // The device was built before the variable changed, so the locale is read at each call.
    // "zh_TW.UTF-8" splits at the underscore, and the encoding after the dot is dropped.
    EXPECT_EQ(device.Language(), "zh");
    EXPECT_EQ(device.CountryCode(), "TW");
    ::setenv("LC_ALL", "vi_VN", 1);
    // The country must also be found when no encoding follows it.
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
