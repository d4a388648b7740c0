// The photo cache on its own: which photo ids it takes, which bytes it decodes, the cache
// file, a broken cache file, and the rule for showing a photo in an image.

#include "profile/photo_cache.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/png.h"
#include "platform/sprite.h"
#include "profile/http_client.h"
#include "shell/photo_view.h"
#include "shell/shell_fixture.h"

namespace {

using profile::DecodePhoto;
using profile::kChosenPictureLimits;
using profile::kPhotoLimits;
using profile::PhotoCache;

// Each pixel stores its own coordinates (red is x, green is y, both modulo 256), so a picture that
// comes back shifted, flipped or with swapped channels differs from the one made here. In the 1500
// wide picture, x = 256 starts again at red 0.
platform::Image Picture(int w, int h) {
    platform::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.At(x, y);
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 90, p[3] = 255;
        }
    return img;
}

std::string Png(int w, int h) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // EXPECT and not ASSERT, because a fatal googletest assertion cannot stand in a function that
    // returns a value. After a failure the string is simply what the encoder left in `bytes`.
    EXPECT_TRUE(platform::EncodePng(Picture(w, h), &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// A real PNG whose header is rewritten to claim another size (its data never had it).
std::string PngClaiming(std::uint32_t w, std::uint32_t h) {
    std::string png = Png(8, 8);
    for (int i = 0; i < 4; ++i) {
        // A PNG starts with an 8 byte signature, then the header chunk's length and type at 4
        // bytes each, so the width lies at bytes 16 to 19 and the height at 20 to 23, high byte
        // first. A width of 1025 is written as 0, 0, 4, 1. Nothing else is touched: the chunk's
        // CRC stays that of the 8 x 8 picture.
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    return png;
}

struct IdCase {
    const char* id;
    bool valid;
};

class PhotoIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(PhotoIdTest, OnlyLettersDigitsAndUnderscoresNameACacheFile) {
    EXPECT_EQ(PhotoCache::IsValidPhotoId(GetParam().id), GetParam().valid);
}

// The refused rows each bring in something besides letters, digits and underscores: a dot, a
// slash, a percent sign, a trailing newline, bytes above 0x7f, or nothing at all. The newline row
// matters because the rest of that id is valid, so a check that ignores the end of the string
// would let it pass.
INSTANTIATE_TEST_SUITE_P(Ids, PhotoIdTest,
                         ::testing::Values(IdCase{"100001_1", true}, IdCase{"avatar_red", true},
                                           IdCase{"12345678901234567890_123456789", true},
                                           IdCase{"", false}, IdCase{"../x", false},
                                           IdCase{"..", false}, IdCase{"a/b", false},
                                           IdCase{"%2e%2e%2fdb", false}, IdCase{"1.png", false},
                                           IdCase{"100001_1\n", false},
                                           IdCase{"\xe7\x8e\xa9", false},
                                           IdCase{"/etc/passwd", false}));

// A plain TEST can share the name PhotoIdTest because the parameterized runs are registered under
// the prefixed name Ids/PhotoIdTest. The two lengths pin the limit from both sides: 64 is the last
// one taken.
TEST(PhotoIdTest, SixtyFiveCharactersAreTooLong) {
    EXPECT_TRUE(PhotoCache::IsValidPhotoId(std::string(64, 'a')));
    EXPECT_FALSE(PhotoCache::IsValidPhotoId(std::string(65, 'a')));
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    bool decodes;
};

class DecodePhotoTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePhotoTest, OnlyAPngWithinTheLimitsDecodes) {
    platform::Image out;
    std::string why;
    EXPECT_EQ(DecodePhoto(GetParam().bytes, kPhotoLimits, &out, &why), GetParam().decodes)
        << GetParam().what << ": " << why;
    // The one row that decodes is 200 x 200, so the expected size is fixed here. Another accepted
    // row of a different size would need its size in DecodeCase.
    if (GetParam().decodes) {
        EXPECT_EQ(out.width, 200);
        EXPECT_EQ(out.height, 200);
    } else {
        EXPECT_TRUE(out.Empty()) << "a refused picture leaves the image as it was";
        EXPECT_FALSE(why.empty());
    }
}

// The refused rows fail at different depths. The first 300 bytes of a PNG still hold its signature
// and header, so that row needs the decoder to notice missing pixel data, while the last row is a
// whole valid picture followed by 1 MiB of zeros, so its length alone rules it out. The names are
// built from the index because googletest allows only letters, digits and underscores in them,
// which the `what` texts do not keep to.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodePhotoTest,
    ::testing::Values(
        DecodeCase{"the server's 200 x 200", Png(200, 200), true}, DecodeCase{"nothing", "", false},
        DecodeCase{"a text", "<html>not found</html>", false},
        DecodeCase{"a JPEG start", std::string("\xff\xd8\xff\xe0", 4) + "JFIF", false},
        DecodeCase{"cut in the middle", Png(200, 200).substr(0, 300), false},
        DecodeCase{"a bomb's header: 60000 x 60000", PngClaiming(60000, 60000), false},
        DecodeCase{"wider than a photo", PngClaiming(1025, 8), false},
        DecodeCase{"no pixels", PngClaiming(0, 0), false},
        DecodeCase{"more than 1 MiB", Png(200, 200) + std::string(1 << 20, '\0'), false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The same 1500 x 40 picture goes through both sets of limits, which shows that the limits passed
// in, and not the bytes, decide the refusal. 4097 wide is refused even for a chosen picture.
TEST(DecodePhotoTest, AChosenPictureMayBeLargerThanACachedPhoto) {
    platform::Image out;
    std::string why;
    EXPECT_FALSE(DecodePhoto(Png(1500, 40), kPhotoLimits, &out, &why));
    EXPECT_TRUE(DecodePhoto(Png(1500, 40), kChosenPictureLimits, &out, &why)) << why;
    EXPECT_FALSE(DecodePhoto(PngClaiming(4097, 10), kChosenPictureLimits, &out, &why));
}

// Gives the tests a cache bound to the app and folder of ShellTest. As a member of the derived
// class, `cache` is destroyed before the `app` it points to.
class PhotoCacheTest : public shell::test::ShellTest {
protected:
    // No HttpClient is bound here, so these tests work from the cache folder. A test that
    // downloads has to call Bind again with a client and the address of its own server.
    PhotoCacheTest() { cache.Bind(&app, nullptr, dir.Path(), "http://127.0.0.1:1/hanvel/"); }
    // The loader is set globally and may hold references to a test's local variables, as the
    // lambda that fills `asked` does. Clearing it keeps a later test from calling into a finished
    // one.
    ~PhotoCacheTest() override { shell::SetPhotoLoader({}); }
    std::filesystem::path CacheFile(const std::string& id) {
        // Spells out the place on disk, such as photo/.7_1.png for the id 7_1, without asking
        // PathOf, so that the two can be compared.
        return std::filesystem::path(dir.Path()) / "photo" / ("." + id + ".png");
    }
    PhotoCache cache;
    platform::Sprite image{"avatar_red"};
};

TEST_F(PhotoCacheTest, APhotoIsCachedUnderItsDottedNameAndShownFromThere) {
    EXPECT_FALSE(cache.IsPhotoExist("100001_3"));
    // The result has three outcomes the tests tell apart: false for a refused id, true with bytes
    // when the upload is asked for, and true with an empty value when the photo was saved without
    // it.
    auto png = cache.SavePhotoToFile(Picture(200, 200), "100001_3", true);
    ASSERT_TRUE(png);
    EXPECT_FALSE(png->empty()) << "asked for the upload's bytes";
    EXPECT_TRUE(std::filesystem::is_regular_file(CacheFile("100001_3")));
    EXPECT_EQ(cache.PathOf("100001_3"), CacheFile("100001_3"));
    EXPECT_TRUE(cache.IsPhotoExist("100001_3"));

    ASSERT_TRUE(cache.LoadPhotoFromFile(&image, "100001_3"));
    EXPECT_EQ(image.spriteName, "photo:100001_3");
    // The sprite name is the link between the two halves: the image holds only "photo:" plus the
    // id, and the pixels are looked up under that name in the app's sprites.
    platform::ImageRef shown = app.Sprites().Find("photo:100001_3");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 200);
    EXPECT_EQ(shown->rgba, Picture(200, 200).rgba) << "the PNG round trip keeps every pixel";
    // Without the upload, no bytes are handed back.
    auto none = cache.SavePhotoToFile(Picture(200, 200), "100001_4", false);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(PhotoCacheTest, ABrokenCacheFileShowsNothingAndIsRemovedSoItIsFetchedAgain) {
    std::filesystem::create_directories(CacheFile("7_1").parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // load below sees the cut file on disk.
    std::ofstream(CacheFile("7_1"), std::ios::binary) << Png(200, 200).substr(0, 200);
    EXPECT_FALSE(cache.LoadPhotoFromFile(&image, "7_1"));
    EXPECT_EQ(image.spriteName, "avatar_red") << "the default picture stays";
    EXPECT_FALSE(std::filesystem::exists(CacheFile("7_1")));
    EXPECT_FALSE(app.Sprites().Has("photo:7_1"));
}

TEST_F(PhotoCacheTest, AnIdThatIsAPathTrickNamesNoFileAndWritesNothing) {
    // Each id goes through the lookup, the write and the read, because each of the three has to
    // refuse it for itself. A refused load must not depend on the file being absent.
    for (const char* id : {"../savedata1", "../../x", "a/b"}) {
        EXPECT_TRUE(cache.PathOf(id).empty()) << id;
        EXPECT_FALSE(cache.SavePhotoToFile(Picture(4, 4), id, false)) << id;
        EXPECT_FALSE(cache.LoadPhotoFromFile(&image, id)) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "savedata1.png"));
    // `photo/..` resolves only if `photo` itself exists, so this checks that the refused saves did
    // not even create the folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "photo" / ".."));
}

TEST_F(PhotoCacheTest, ThePhotoRuleAsksTheLoaderOnlyForARealPhotoNotShownYet) {
    std::vector<std::string> asked;
    shell::SetPhotoLoader(
        [&](platform::Sprite&, const std::string& photoId) { asked.push_back(photoId); });
    struct Step {
        const char* shownBefore;
        const char* photoId;
        const char* shownAfter;
        std::vector<std::string> asked;  // "" tells the loader the image waits for none
    };
    // Each row is one call of ShowPlayerPhoto. In the last row the image shows 9_1 and is asked
    // for 5_2: it must fall back to avatar_red at once, so that nobody is seen with another
    // player's photo while 5_2 loads. The default id passes "" to the loader, which cancels an
    // earlier wait, just as `cache.Load(reused, "")` does further down.
    const Step steps[] = {
        {"avatar_black", "", "avatar_black", {}},            // no id: nothing
        {"avatar_black", "avatar_red", "avatar_red", {""}},  // the default id: the default
        {"photo:5_2", "5_2", "photo:5_2", {}},               // shown already
        {"avatar_red", "5_2", "avatar_red", {"5_2"}},        // loads, default meanwhile
        {"photo:9_1", "5_2", "avatar_red", {"5_2"}},         // another's photo goes at once
    };
    for (const Step& s : steps) {
        asked.clear();
        image.SetSprite(s.shownBefore);
        shell::ShowPlayerPhoto(image, s.photoId, "avatar_red");
        EXPECT_EQ(image.spriteName, s.shownAfter) << s.shownBefore << " then " << s.photoId;
        EXPECT_EQ(asked, s.asked) << s.shownBefore << " then " << s.photoId;
    }
}

// Runs frames until done() or a few seconds of real time passed.
template <class F>
void RunUntil(platform::Application& app, F done) {
    // Two clocks run here: Advance moves the app's own time by 0.02 s a frame, while the sleep
    // gives other threads real time to work. Running out of time is not reported, so the caller's
    // expectations after the call have to catch it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!done() && std::chrono::steady_clock::now() < end) {
        app.Advance(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(PhotoCacheTest, ACachedPhotoIsReadOffTheMainThreadAndShownToEveryImageStillWaiting) {
    ASSERT_TRUE(cache.SavePhotoToFile(Picture(200, 200), "8_1", false));
    platform::Sprite row{"avatar_red"}, reused{"avatar_red"};
    cache.Load(image, "8_1");
    cache.Load(row, "8_1");
    cache.Load(reused, "8_1");
    cache.Load(reused, "");  // the row now shows a player with the default picture
    // No frame has run since the loads, so the result cannot have been applied yet. It reaches the
    // images during the Advance calls of RunUntil.
    EXPECT_EQ(image.spriteName, "avatar_red") << "not read yet on the main thread";
    EXPECT_EQ(cache.PendingReads(), 1u) << "one read for every image waiting";
    RunUntil(app, [&] { return cache.PendingReads() == 0; });
    EXPECT_EQ(image.spriteName, "photo:8_1");
    EXPECT_EQ(row.spriteName, "photo:8_1");
    EXPECT_EQ(reused.spriteName, "avatar_red") << "no longer waiting for it";
    // Read once: shown again at once, without reading.
    platform::Sprite later{"avatar_red"};
    // No frame runs between this call and the check, so the name must be set inside Load itself,
    // from the sprite the first read registered.
    cache.Load(later, "8_1");
    EXPECT_EQ(later.spriteName, "photo:8_1");
    EXPECT_EQ(cache.PendingReads(), 0u);
}

TEST_F(PhotoCacheTest, ABrokenCacheFileFoundByTheLoaderIsRemovedAndTheDefaultStays) {
    std::filesystem::create_directories(CacheFile("6_1").parent_path());
    std::ofstream(CacheFile("6_1"), std::ios::binary) << PngClaiming(60000, 60000);
    cache.Load(image, "6_1");
    RunUntil(app, [&] { return cache.PendingReads() == 0; });
    EXPECT_EQ(image.spriteName, "avatar_red");
    EXPECT_FALSE(std::filesystem::exists(CacheFile("6_1")));
    EXPECT_FALSE(app.Sprites().Has("photo:6_1"));
}

// A loopback web server of one answer: the first connection gets `answer` once its
// request has arrived.
class OneAnswer {
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns. The address is zeroed, and port 0 lets the system pick a free
    // port, which getsockname then reads back for Base().
    explicit OneAnswer(std::string answer) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this, answer = std::move(answer)] {
            int c = accept(fd, nullptr, nullptr);
            // This is also the way out when no client ever came: the destructor's shutdown makes
            // accept fail.
            if (c < 0) return;
            char buf[4096];
            ssize_t n = read(c, buf, sizeof buf);
            // Stored before the first byte of the answer is sent, so a test that has seen the
            // download end finds the request here.
            if (n > 0) request.assign(buf, static_cast<size_t>(n));
            // The client may hang up half way (an answer it refuses): no SIGPIPE.
            for (size_t sent = 0; sent < answer.size();) {
                // send may take only part of what is left, hence the running offset. With a body
                // of 2 MiB this is to be expected.
                ssize_t w = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (w <= 0) break;
                sent += static_cast<size_t>(w);
            }
            close(c);
        });
    }
    ~OneAnswer() {
        // The shutdown has to come before the join, because it wakes a thread still blocked in
        // accept, and join would otherwise wait for it without end.
        shutdown(fd, SHUT_RDWR);
        close(fd);
        thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/hanvel/"; }
    int fd = -1, port = 0;
    std::string request;
    std::thread thread;
};

// Content-Length is counted from the body actually given, so a cut PNG still makes a complete HTTP
// answer and has to be refused for its content. The type says image/png even for html, so the
// label cannot give a bad body away.
std::string HttpAnswer(const std::string& statusLine, const std::string& body) {
    return "HTTP/1.1 " + statusLine +
           "\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct DownloadCase {
    const char* what;
    std::string answer;
    bool shown;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ShellTest already has.
class PhotoDownloadTest : public shell::test::ShellTest,
                          public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(PhotoDownloadTest, OnlyAGoodPhotoIsShownAndCachedAndNothingElseIsKept) {
    // The order of these locals matters: they are destroyed in reverse, so the cache goes before
    // the client it points to, and the server outlives both.
    OneAnswer web(GetParam().answer);
    profile::HttpClient http(app.Posts(), {2, 5});
    PhotoCache cache;
    cache.Bind(&app, &http, dir.Path(), web.Base());
    platform::Sprite image{"avatar_red"};
    cache.Load(image, "10000001_2");
    EXPECT_EQ(cache.PendingDownloads(), 1u);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (cache.PendingDownloads() > 0 && std::chrono::steady_clock::now() < end) {
        app.Advance(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A timeout must end the test here, since the checks below are about a finished download and
    // `request` may still be empty.
    ASSERT_EQ(cache.PendingDownloads(), 0u) << GetParam().what << ": the answer never came";
    // rfind with position 0 can match only at the start, which makes this a prefix test. The space
    // after .png shows that the path ends there.
    EXPECT_EQ(web.request.rfind("GET /hanvel/photo/10000001_2.png ", 0), 0u) << web.request;
    const auto file = std::filesystem::path(dir.Path()) / "photo" / ".10000001_2.png";
    if (GetParam().shown) {
        EXPECT_EQ(image.spriteName, "photo:10000001_2") << GetParam().what;
        platform::Image cached;
        std::string error;
        ASSERT_TRUE(platform::ReadPngFile(file.string(), &cached, &error)) << error;
        EXPECT_EQ(cached.width, 200);
    } else {
        EXPECT_EQ(image.spriteName, "avatar_red") << GetParam().what;
        EXPECT_FALSE(std::filesystem::exists(file)) << GetParam().what << ": nothing is cached";
        EXPECT_FALSE(app.Sprites().Has("photo:10000001_2"));
    }
}

TEST_F(PhotoCacheTest, ImagesWaitingForOnePhotoShareOneDownloadAndTheLastAskWins) {
    OneAnswer web(HttpAnswer("200 OK", Png(200, 200)));
    profile::HttpClient http(app.Posts(), {2, 5});
    cache.Bind(&app, &http, dir.Path(), web.Base());
    platform::Sprite panel{"avatar_red"}, row{"avatar_red"}, changed{"avatar_red"};
    cache.Load(panel, "3_1");
    cache.Load(row, "3_1");
    cache.Load(changed, "3_1");
    cache.Load(changed, "4_1");  // asked for another photo meanwhile
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // Waits for the panel's picture and not for PendingDownloads to reach zero: the server answers
    // a single connection, so the request for 4_1 may stay open.
    while (panel.spriteName != "photo:3_1" && std::chrono::steady_clock::now() < end) {
        app.Advance(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(panel.spriteName, "photo:3_1");
    EXPECT_EQ(row.spriteName, "photo:3_1");
    EXPECT_EQ(changed.spriteName, "avatar_red") << "it wants another photo now";
    int photoRequests = 0;
    // Adds 1 for each request whose path is that of 3_1, so the request for 4_1 does not count.
    for (const auto& r : http.Requests()) photoRequests += r.path == "/hanvel/photo/3_1.png";
    EXPECT_EQ(photoRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PhotoDownloadTest,
    ::testing::Values(
        DownloadCase{"the server's photo", HttpAnswer("200 OK", Png(200, 200)), true},
        DownloadCase{"no such photo", HttpAnswer("404 Not Found", "{\"error\": \"no photo\"}"),
                     false},
        DownloadCase{"not a picture", HttpAnswer("200 OK", "<html>hello</html>"), false},
        DownloadCase{"a bomb's header", HttpAnswer("200 OK", PngClaiming(60000, 60000)), false},
        DownloadCase{"cut short", HttpAnswer("200 OK", Png(200, 200).substr(0, 500)), false},
        DownloadCase{"a body over 1 MiB",
                     HttpAnswer("200 OK", Png(200, 200) + std::string(2 << 20, 'x')), false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
