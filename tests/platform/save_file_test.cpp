#include "platform/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::CountFiles;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr const char* kFile = "savedata1.txt";

std::string PathOf(const std::string& tag, bool encrypt = false) {
    return std::string(kFile) + "?tag=" + tag + (encrypt ? "&encrypt=true" : "");
}

// ---- path texts -------------------------------------------------------------

struct PathCase {
    const char* text;
    bool valid;
    const char* file;
    const char* tag;
    bool encrypt;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.text;
}

class SavePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SavePathTest, Parses) {
    const PathCase& c = GetParam();
    std::string error;
    auto path = ParseSavePath(c.text, &error);
    ASSERT_EQ(path.has_value(), c.valid) << c.text << ": " << error;
    if (!c.valid) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(path->file, c.file);
    EXPECT_EQ(path->tag, c.tag);
    EXPECT_EQ(path->encrypt, c.encrypt);
    EXPECT_EQ(FormatSavePath(*path),
              std::string(c.file) + "?tag=" + c.tag + (c.encrypt ? "&encrypt=true" : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SavePathTest,
    ::testing::Values(
        PathCase{"savedata1.txt?tag=cns", true, "savedata1.txt", "cns", false},
        PathCase{"savedata1.txt?tag=pwd&encrypt=true", true, "savedata1.txt", "pwd", true},
        PathCase{"savedata1.txt?tag=pwd&encrypt=false", true, "savedata1.txt", "pwd", false},
        PathCase{"savedata1.txt?encrypt=true&tag=ivo", true, "savedata1.txt", "ivo", true},
        PathCase{"savedata1.txt", false, "", "", false},
        PathCase{"savedata1.txt?tag=", false, "", "", false},
        PathCase{"savedata1.txt?tag=a b", false, "", "", false},
        PathCase{"savedata1.txt?tag=cns&encrypt=yes", false, "", "", false},
        PathCase{"savedata1.txt?tag=cns&tag=nn", false, "", "", false},
        PathCase{"savedata1.txt?tag=cns&colour=red", false, "", "", false},
        PathCase{"../etc/passwd?tag=cns", false, "", "", false},
        PathCase{"/tmp/x?tag=cns", false, "", "", false},
        PathCase{"save.key?tag=cns", false, "", "", false},
        PathCase{".hidden?tag=cns", false, "", "", false},
        PathCase{"?tag=cns", false, "", "", false}));

// ---- value texts ------------------------------------------------------------

struct ValueTextCase {
    SaveType type;
    const char* text;
    bool valid;
};

void PrintTo(const ValueTextCase& c, std::ostream* os) {
    *os << SaveTypeName(c.type) << " \"" << c.text << "\"";
}

class SaveValueTextTest : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P(SaveValueTextTest, ParsesOnlyValuesOfTheType) {
    const ValueTextCase& c = GetParam();
    auto value = ParseSaveValue(c.type, c.text);
    ASSERT_EQ(value.has_value(), c.valid) << SaveTypeName(c.type) << " \"" << c.text << "\"";
    if (c.valid) {
        EXPECT_EQ(TypeOf(*value), c.type);
        EXPECT_EQ(ParseSaveValue(c.type, FormatSaveValue(*value)), value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SaveValueTextTest,
    ::testing::Values(
        ValueTextCase{SaveType::Bool, "true", true}, ValueTextCase{SaveType::Bool, "false", true},
        ValueTextCase{SaveType::Bool, "1", false}, ValueTextCase{SaveType::Bool, "True", false},
        ValueTextCase{SaveType::Int, "-2147483648", true},
        ValueTextCase{SaveType::Int, "2147483648", false},
        ValueTextCase{SaveType::Int, "12a", false}, ValueTextCase{SaveType::Int, "", false},
        ValueTextCase{SaveType::Int, "1.5", false},
        ValueTextCase{SaveType::Long, "9223372036854775807", true},
        ValueTextCase{SaveType::Long, "9223372036854775808", false},
        ValueTextCase{SaveType::Float, "0.7", true}, ValueTextCase{SaveType::Float, "-1e-3", true},
        ValueTextCase{SaveType::Float, "0.7x", false}, ValueTextCase{SaveType::Float, "", false},
        ValueTextCase{SaveType::Text, "", true}, ValueTextCase{SaveType::Text, "any text", true},
        ValueTextCase{SaveType::Ints, "", true}, ValueTextCase{SaveType::Ints, "1,-2,3", true},
        ValueTextCase{SaveType::Ints, "1, 2", true}, ValueTextCase{SaveType::Ints, "1,,2", false},
        ValueTextCase{SaveType::Ints, "1,x", false}));

TEST(SaveValueText, FloatIsShortestRoundTrip) {
    EXPECT_EQ(FormatSaveValue(SaveValue(0.7f)), "0.7");
    EXPECT_EQ(FormatSaveValue(SaveValue(std::vector<std::int32_t>{4, -5})), "4,-5");
    EXPECT_EQ(FormatSaveValue(SaveValue(std::int64_t{1500})), "1500");
}

// ---- the store --------------------------------------------------------------

class SaveStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path File() const { return dir / kFile; }
};

struct RoundTripCase {
    const char* name;
    SaveValue value;
    bool encrypt;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveRoundTripTest : public SaveStoreTest,
                          public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SaveRoundTripTest, ValueSurvivesANewStore) {
    const RoundTripCase& c = GetParam();
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("tg", c.encrypt), c.value).Ok());
    }
    SaveStore fresh(dir.Path());
    SaveValue out;
    SaveError error = fresh.Load(PathOf("tg", c.encrypt), TypeOf(c.value), out);
    ASSERT_TRUE(error.Ok()) << error.message;
    EXPECT_EQ(out, c.value);
    EXPECT_TRUE(fresh.Exists(PathOf("tg", !c.encrypt)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SaveRoundTripTest,
    ::testing::Values(
        RoundTripCase{"BoolTrue", SaveValue(true), false},
        RoundTripCase{"BoolFalse", SaveValue(false), true},
        RoundTripCase{"IntMin", SaveValue(std::numeric_limits<std::int32_t>::min()), false},
        RoundTripCase{"LongMax", SaveValue(std::numeric_limits<std::int64_t>::max()), false},
        RoundTripCase{"LongSealed", SaveValue(std::int64_t{-42}), true},
        RoundTripCase{"Float", SaveValue(0.7f), false},
        RoundTripCase{"FloatSealed", SaveValue(1.0f / 3), true},
        RoundTripCase{"EmptyText", SaveValue(std::string()), false},
        RoundTripCase{"TextWithBreaks", SaveValue(std::string("a\nb\\n\r\t\x01 end ")), false},
        RoundTripCase{"Chinese", SaveValue(std::string("象棋 玩家")), false},
        RoundTripCase{"Vietnamese", SaveValue(std::string("Người chơi")), true},
        RoundTripCase{"FileLikeText", SaveValue(std::string("x plain y\nend 3 00")), false},
        RoundTripCase{"EmptyInts", SaveValue(std::vector<std::int32_t>{}), false},
        RoundTripCase{"Ints", SaveValue(std::vector<std::int32_t>{1, -2, 2147483647}), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, MissingEntryAndMissingFile) {
    SaveStore store(dir.Path());
    SaveValue out(std::int32_t{5});
    EXPECT_EQ(store.Load(PathOf("cns"), SaveType::Long, out).status, SaveStatus::Missing);
    EXPECT_EQ(out, SaveValue(std::int32_t{5})) << "a failed load leaves the value alone";
    EXPECT_FALSE(store.Exists(PathOf("cns")));
    EXPECT_FALSE(std::filesystem::exists(File())) << "reading never creates the file";
    EXPECT_EQ(store.Remove(PathOf("cns")).status, SaveStatus::Missing);
}

TEST_F(SaveStoreTest, SaveReplacesAndRemoveDeletes) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{2})).Ok());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    std::vector<SaveEntryInfo> list;
    ASSERT_TRUE(store.List(kFile, list).Ok());
    ASSERT_EQ(list.size(), 2u);
    SaveValue out;
    ASSERT_TRUE(store.Load(PathOf("cns"), out).Ok());
    EXPECT_EQ(out, SaveValue(std::int64_t{2}));
    ASSERT_TRUE(store.Remove(PathOf("cns")).Ok());
    EXPECT_FALSE(SaveStore(dir.Path()).Exists(PathOf("cns")));
    EXPECT_TRUE(SaveStore(dir.Path()).Exists(PathOf("nn")));
}

TEST_F(SaveStoreTest, FileIsOwnerOnly) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SaveStoreTest, ValueOfAnotherTypeIsAnErrorNotADefault) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1500})).Ok());
    SaveValue out(std::int32_t{7});
    SaveError error = store.Load(PathOf("cns"), SaveType::Int, out);
    EXPECT_EQ(error.status, SaveStatus::WrongType);
    EXPECT_NE(error.message.find("long"), std::string::npos) << error.message;
    EXPECT_EQ(out, SaveValue(std::int32_t{7}));
}

TEST_F(SaveStoreTest, SealedSecretIsNotInTheFileAndKeyIsOwnerOnly) {
    const std::string secret = "Pa55-word-of-the-player";
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(secret)).Ok());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    std::string bytes = ReadFile(File());
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find("Pa55"), std::string::npos);
    EXPECT_NE(bytes.find("pwd text sealed "), std::string::npos) << bytes;
    struct stat st {};
    ASSERT_EQ(::stat(store.KeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(ReadFile(item.path()).find(secret), std::string::npos) << item.path();
}

TEST_F(SaveStoreTest, NoKeyIsCreatedForPlainEntries) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    EXPECT_FALSE(std::filesystem::exists(store.KeyPath()));
}

TEST_F(SaveStoreTest, CipherFlagMustMatchTheStoredForm) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("s"))).Ok());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    SaveValue out;
    EXPECT_EQ(store.Load(PathOf("pwd"), SaveType::Text, out).status, SaveStatus::WrongCipher);
    EXPECT_EQ(store.Load(PathOf("nn", true), SaveType::Text, out).status, SaveStatus::WrongCipher);
    EXPECT_TRUE(store.Exists(PathOf("pwd")));
    EXPECT_TRUE(store.Exists(PathOf("pwd", true)));
}

TEST_F(SaveStoreTest, SealedEntryUnderALostOrOtherKeyDoesNotDecipher) {
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("secret"))).Ok());
    }
    std::filesystem::path key = dir / "save.key";
    WriteFile(key, std::string(32, 'k'));  // another key of the right size
    SaveValue out;
    SaveError error = SaveStore(dir.Path()).Load(PathOf("pwd", true), SaveType::Text, out);
    EXPECT_EQ(error.status, SaveStatus::Undecipherable) << error.message;
    std::filesystem::remove(key);
    error = SaveStore(dir.Path()).Load(PathOf("pwd", true), SaveType::Text, out);
    EXPECT_EQ(error.status, SaveStatus::Undecipherable) << error.message;
    EXPECT_FALSE(std::filesystem::exists(key)) << "reading never creates a key";
}

TEST_F(SaveStoreTest, DamagedKeyIsMovedAsideAndReplacedOnWrite) {
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("old"))).Ok());
    }
    WriteFile(dir / "save.key", "short");
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("ivo", true), SaveValue(std::string("12345678"))).Ok());
    EXPECT_EQ(CountFiles(dir.Path(), "save.key.unreadable-"), 1);
    EXPECT_EQ(store.TakeFileProblems().size(), 1u);
    SaveValue out;
    EXPECT_TRUE(store.Load(PathOf("ivo", true), SaveType::Text, out).Ok());
    EXPECT_EQ(store.Load(PathOf("pwd", true), SaveType::Text, out).status,
              SaveStatus::Undecipherable);
}

// Rebuilds the file with its lines changed by edit, with a valid end line, as a buggy
// or hostile writer could.
void RewriteLines(const std::filesystem::path& file,
                  const std::function<void(std::vector<std::string>&)>& edit) {
    std::string bytes = ReadFile(file);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(bytes.substr(start, end - start));
    lines.pop_back();  // the end line
    edit(lines);
    std::string body;
    for (auto& l : lines) body += l + "\n";
    WriteFile(file, body + "end " + std::to_string(lines.size() - 1) + " " +
                        SaveFileChecksum(body) + "\n");
}

TEST_F(SaveStoreTest, SealedValueMovedToAnotherTagDoesNotDecipher) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("ivo", true), SaveValue(std::string("12345678"))).Ok());
    ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("secret"))).Ok());
    RewriteLines(File(), [](std::vector<std::string>& lines) {
        std::string ivo = lines[1].substr(lines[1].rfind(' '));
        lines[2] = lines[2].substr(0, lines[2].rfind(' ')) + ivo;  // pwd gets ivo's box
    });
    SaveValue out;
    SaveError error = store.Load(PathOf("pwd", true), SaveType::Text, out);
    EXPECT_EQ(error.status, SaveStatus::Undecipherable) << error.message;
    EXPECT_TRUE(store.Load(PathOf("ivo", true), SaveType::Text, out).Ok());
}

TEST_F(SaveStoreTest, BadValueAndUnknownTypeAreEntryErrorsAndKeptOnRewrite) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    ASSERT_TRUE(store.Save(PathOf("wno"), SaveValue(std::int32_t{3})).Ok());
    RewriteLines(File(), [](std::vector<std::string>& lines) {
        lines[1] = "cns long plain 12x";
        lines.push_back("zzz colour plain red");
    });
    SaveValue out;
    EXPECT_EQ(store.Load(PathOf("cns"), SaveType::Long, out).status, SaveStatus::BadValue);
    EXPECT_EQ(store.Load(PathOf("zzz"), out).status, SaveStatus::WrongType);
    ASSERT_TRUE(store.Load(PathOf("wno"), SaveType::Int, out).Ok());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    EXPECT_NE(ReadFile(File()).find("zzz colour plain red\n"), std::string::npos)
        << "an entry this version cannot read is kept as it is";
}

// ---- unreadable files -------------------------------------------------------

std::string GoodFile(const std::filesystem::path& dir) {
    SaveStore store(dir);
    EXPECT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1500})).Ok());
    EXPECT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    EXPECT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("secret"))).Ok());
    return ReadFile(dir / kFile);
}

TEST_F(SaveStoreTest, EveryTruncationIsDetected) {
    std::string good = GoodFile(dir.Path());
    for (size_t length = 0; length < good.size(); ++length) {
        WriteFile(File(), good.substr(0, length));
        SaveStore store(dir.Path(), SaveStore::OnUnreadable::Refuse);
        EXPECT_EQ(store.CheckFile(kFile).status, SaveStatus::FileUnreadable) << "cut at " << length;
    }
}

struct GarbageCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const GarbageCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveGarbageTest : public SaveStoreTest, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(SaveGarbageTest, MovedAsideReportedAndDefaultsUsed) {
    WriteFile(File(), GetParam().bytes);
    SaveStore store(dir.Path());
    SaveValue out(std::int64_t{0});
    SaveError error = store.Load(PathOf("cns"), SaveType::Long, out);
    EXPECT_EQ(error.status, SaveStatus::FileUnreadable);
    EXPECT_NE(error.message.find("moved to"), std::string::npos) << error.message;
    EXPECT_EQ(out, SaveValue(std::int64_t{0}));
    // Kept aside byte for byte, and told to the game once.
    ASSERT_EQ(CountFiles(dir.Path(), "savedata1.txt.unreadable-"), 1);
    for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
        if (item.path().filename().string().rfind("savedata1.txt.unreadable-", 0) == 0) {
            EXPECT_EQ(ReadFile(item.path()), GetParam().bytes);
        }
    EXPECT_EQ(store.TakeFileProblems().size(), 1u);
    EXPECT_TRUE(store.TakeFileProblems().empty());
    // From here on the store starts afresh.
    EXPECT_EQ(store.Load(PathOf("cns"), SaveType::Long, out).status, SaveStatus::Missing);
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{10})).Ok());
    ASSERT_TRUE(SaveStore(dir.Path()).Load(PathOf("cns"), SaveType::Long, out).Ok());
    EXPECT_EQ(out, SaveValue(std::int64_t{10}));
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.unreadable-"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveGarbageTest,
    ::testing::Values(
        GarbageCase{"Empty", ""},
        GarbageCase{"Binary", std::string("\x00\xff\x13\x37garbage\n", 13)},
        GarbageCase{"Json", "{\"cns\": 1500}\n"},
        GarbageCase{"WrongChecksum",
                    "hanvel-save 1\ncns long plain 1500\nend 1 00000000000000000000000000000000\n"},
        GarbageCase{"NoEndLine", "hanvel-save 1\ncns long plain 1500\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, OneFlippedByteIsDetected) {
    std::string good = GoodFile(dir.Path());
    for (size_t i = 0; i < good.size(); i += 7) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        WriteFile(File(), bad);
        SaveStore store(dir.Path(), SaveStore::OnUnreadable::Refuse);
        EXPECT_EQ(store.CheckFile(kFile).status, SaveStatus::FileUnreadable) << "byte " << i;
    }
}

TEST_F(SaveStoreTest, RefuseModeChangesNothing) {
    std::string garbage = "not a save file\n";
    WriteFile(File(), garbage);
    SaveStore store(dir.Path(), SaveStore::OnUnreadable::Refuse);
    SaveValue out;
    EXPECT_EQ(store.Load(PathOf("cns"), out).status, SaveStatus::FileUnreadable);
    EXPECT_EQ(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).status,
              SaveStatus::FileUnreadable);
    EXPECT_EQ(store.Remove(PathOf("cns")).status, SaveStatus::FileUnreadable);
    EXPECT_EQ(ReadFile(File()), garbage);
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.unreadable-"), 0);
}

TEST_F(SaveStoreTest, FailedWriteLeavesTheEarlierValue) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    std::string before = ReadFile(File());
    // Files may not grow past 256 bytes: the big write fails even for root.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 256;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SaveError error = store.Save(PathOf("nn"), SaveValue(std::string(1000, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(error.status, SaveStatus::WriteFailed);
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(ReadFile(File()), before);
    SaveValue out;
    ASSERT_TRUE(store.Load(PathOf("nn"), SaveType::Text, out).Ok());
    EXPECT_EQ(out, SaveValue(std::string("Mia")));
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.tmp."), 0) << "the temporary file is removed";
}

TEST_F(SaveStoreTest, TemporariesOfDeadWritersAreSwept) {
    WriteFile(dir / "savedata1.txt.tmp.999999999.0", "half");
    std::string mine = "savedata1.txt.tmp." + std::to_string(::getpid()) + ".99";
    WriteFile(dir / mine, "in progress");
    SaveStore store(dir.Path());
    EXPECT_FALSE(store.Exists(PathOf("cns")));
    EXPECT_FALSE(std::filesystem::exists(dir / "savedata1.txt.tmp.999999999.0"));
    EXPECT_TRUE(std::filesystem::exists(dir / mine)) << "a living writer's file stays";
}

TEST_F(SaveStoreTest, TwoStoresOnOneFolderSeeEachOther) {
    SaveStore game(dir.Path());
    SaveStore tool(dir.Path());
    SaveValue out;
    ASSERT_TRUE(game.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    EXPECT_FALSE(game.Exists(PathOf("nn")));
    ASSERT_TRUE(tool.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    ASSERT_TRUE(game.Save(PathOf("wno"), SaveValue(std::int32_t{2})).Ok());
    ASSERT_TRUE(tool.Load(PathOf("wno"), SaveType::Int, out).Ok());
    EXPECT_EQ(out, SaveValue(std::int32_t{2}));
    EXPECT_TRUE(game.Exists(PathOf("nn"))) << "the game's write kept the tool's entry";
    EXPECT_TRUE(tool.Exists(PathOf("cns")));
}

TEST_F(SaveStoreTest, BadPathIsAnErrorEverywhere) {
    SaveStore store(dir.Path());
    SaveValue out;
    EXPECT_EQ(store.Load("savedata1.txt", out).status, SaveStatus::BadPath);
    EXPECT_EQ(store.Save("../x?tag=cns", SaveValue(true)).status, SaveStatus::BadPath);
    EXPECT_EQ(store.Remove("x?tag=").status, SaveStatus::BadPath);
    EXPECT_FALSE(store.Exists("nonsense"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace platform
