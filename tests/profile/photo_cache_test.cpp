// The photo cache on its own: which photo ids it takes, which bytes it decodes, the cache
// file, a broken cache file, and the rule for showing a photo in an image.

#include "profile/photo_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/png.h"
#include "platform/sprite.h"
#include "shell/photo_view.h"
#include "shell/shell_fixture.h"

namespace {

using profile::DecodePhoto;
using profile::kChosenPictureLimits;
using profile::kPhotoLimits;
using profile::PhotoCache;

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
    EXPECT_TRUE(platform::EncodePng(Picture(w, h), &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// A real PNG whose header is rewritten to claim another size (its data never had it).
std::string PngClaiming(std::uint32_t w, std::uint32_t h) {
    std::string png = Png(8, 8);
    for (int i = 0; i < 4; ++i) {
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

INSTANTIATE_TEST_SUITE_P(Ids, PhotoIdTest,
                         ::testing::Values(IdCase{"100001_1", true}, IdCase{"avatar_red", true},
                                           IdCase{"12345678901234567890_123456789", true},
                                           IdCase{"", false}, IdCase{"../x", false},
                                           IdCase{"..", false}, IdCase{"a/b", false},
                                           IdCase{"%2e%2e%2fdb", false}, IdCase{"1.png", false},
                                           IdCase{"100001_1\n", false},
                                           IdCase{"\xe7\x8e\xa9", false},
                                           IdCase{"/etc/passwd", false}));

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
    if (GetParam().decodes) {
        EXPECT_EQ(out.width, 200);
        EXPECT_EQ(out.height, 200);
    } else {
        EXPECT_TRUE(out.Empty()) << "a refused picture leaves the image as it was";
        EXPECT_FALSE(why.empty());
    }
}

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

TEST(DecodePhotoTest, AChosenPictureMayBeLargerThanACachedPhoto) {
    platform::Image out;
    std::string why;
    EXPECT_FALSE(DecodePhoto(Png(1500, 40), kPhotoLimits, &out, &why));
    EXPECT_TRUE(DecodePhoto(Png(1500, 40), kChosenPictureLimits, &out, &why)) << why;
    EXPECT_FALSE(DecodePhoto(PngClaiming(4097, 10), kChosenPictureLimits, &out, &why));
}

class PhotoCacheTest : public shell::test::ShellTest {
protected:
    PhotoCacheTest() { cache.Bind(&app, nullptr, dir.Path(), "http://127.0.0.1:1/hanvel/"); }
    ~PhotoCacheTest() override { shell::SetPhotoLoader({}); }
    std::filesystem::path CacheFile(const std::string& id) {
        return std::filesystem::path(dir.Path()) / "photo" / ("." + id + ".png");
    }
    PhotoCache cache;
    platform::Sprite image{"avatar_red"};
};

TEST_F(PhotoCacheTest, APhotoIsCachedUnderItsDottedNameAndShownFromThere) {
    EXPECT_FALSE(cache.IsPhotoExist("100001_3"));
    auto png = cache.SavePhotoToFile(Picture(200, 200), "100001_3", true);
    ASSERT_TRUE(png);
    EXPECT_FALSE(png->empty()) << "asked for the upload's bytes";
    EXPECT_TRUE(std::filesystem::is_regular_file(CacheFile("100001_3")));
    EXPECT_EQ(cache.PathOf("100001_3"), CacheFile("100001_3"));
    EXPECT_TRUE(cache.IsPhotoExist("100001_3"));

    ASSERT_TRUE(cache.LoadPhotoFromFile(&image, "100001_3"));
    EXPECT_EQ(image.spriteName, "photo:100001_3");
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
    std::ofstream(CacheFile("7_1"), std::ios::binary) << Png(200, 200).substr(0, 200);
    EXPECT_FALSE(cache.LoadPhotoFromFile(&image, "7_1"));
    EXPECT_EQ(image.spriteName, "avatar_red") << "the default picture stays";
    EXPECT_FALSE(std::filesystem::exists(CacheFile("7_1")));
    EXPECT_FALSE(app.Sprites().Has("photo:7_1"));
}

TEST_F(PhotoCacheTest, AnIdThatIsAPathTrickNamesNoFileAndWritesNothing) {
    for (const char* id : {"../savedata1", "../../x", "a/b"}) {
        EXPECT_TRUE(cache.PathOf(id).empty()) << id;
        EXPECT_FALSE(cache.SavePhotoToFile(Picture(4, 4), id, false)) << id;
        EXPECT_FALSE(cache.LoadPhotoFromFile(&image, id)) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "savedata1.png"));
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
        bool asks;
    };
    const Step steps[] = {
        {"avatar_black", "", "avatar_black", false},          // no id: nothing
        {"avatar_black", "avatar_red", "avatar_red", false},  // the default id: the default
        {"photo:5_2", "5_2", "photo:5_2", false},             // shown already
        {"avatar_red", "5_2", "avatar_red", true},            // loads, default meanwhile
        {"photo:9_1", "5_2", "avatar_red", true},             // another's photo goes at once
    };
    for (const Step& s : steps) {
        asked.clear();
        image.SetSprite(s.shownBefore);
        shell::ShowPlayerPhoto(image, s.photoId, "avatar_red");
        EXPECT_EQ(image.spriteName, s.shownAfter) << s.shownBefore << " then " << s.photoId;
        EXPECT_EQ(!asked.empty(), s.asks) << s.shownBefore << " then " << s.photoId;
    }
}

}  // namespace
