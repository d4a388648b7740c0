/*
 * Checks the save store from its path and value texts up to whole files on disk. The store tests
 * share a fixture with a temporary folder: they write through a SaveStore, often change the save
 * file or the key behind its back, and then look at the status, the bytes left and the copies made
 * beside the file. Parameterised suites run one body over a table of named accidents. A second
 * store on the same folder plays the next run of the game, so what it returns has to come from
 * disk. Order matters within a body, since taking the reported problems empties their list.
 */
#include "platform/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <random>

#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::CountFiles;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr const char* kFile = "savedata1.txt";

// PathOf("pwd", true) gives "savedata1.txt?tag=pwd&encrypt=true". Without the flag nothing is
// added after the tag, which is also the form FormatSavePath is expected to write.
std::string PathOf(const std::string& tag, bool encrypt = false) {
    return std::string(kFile) + "?tag=" + tag + (encrypt ? "&encrypt=true" : "");
}

// ---- path texts -------------------------------------------------------------

struct PathCase {
    const char* text;
    bool valid;
    // The three fields from here on are compared only when valid is true, so the refused cases
    // leave them empty.
    const char* file;
    const char* tag;
    bool encrypt;
};

// GoogleTest finds PrintTo through the argument's namespace and uses it to show the parameter.
// Without it a failing case would be printed as the raw bytes of the struct.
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
        // A refused path has to come with a reason, since callers pass that text on to whoever
        // reads the error.
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(path->file, c.file);
    EXPECT_EQ(path->tag, c.tag);
    EXPECT_EQ(path->encrypt, c.encrypt);
    // Formatting gives one fixed form, whatever the input looked like: "?encrypt=true&tag=ivo"
    // comes back with the tag first, and "&encrypt=false" is dropped because it says the same as
    // no flag.
    EXPECT_EQ(FormatSavePath(*path),
              std::string(c.file) + "?tag=" + c.tag + (c.encrypt ? "&encrypt=true" : ""));
}

// The refused texts cover a missing, empty, repeated or malformed tag, a flag value other than
// true or false, an unknown parameter, and file names that are empty, start with a dot, lead out
// of the folder or are the store's own key file. Accepting save.key would let an entry be written
// over the key.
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
    // The assertion stops the body on a mismatch, so the dereferences below are reached only with
    // a value present.
    ASSERT_EQ(value.has_value(), c.valid) << SaveTypeName(c.type) << " \"" << c.text << "\"";
    if (c.valid) {
        EXPECT_EQ(TypeOf(*value), c.type);
        // The value is compared after a second parse, not the text, because several texts can mean
        // one value: "1, 2" is accepted but formats as "1,2".
        EXPECT_EQ(ParseSaveValue(c.type, FormatSaveValue(*value)), value);
    }
}

// The number cases sit on the edges: 2147483648 is one past the largest Int and
// 9223372036854775808 one past the largest Long, and both must be refused, not wrapped. An empty
// text is a valid Text and a valid empty list, but not a number.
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
    // 0.7f is not exactly 0.7 but the nearest float, about 0.69999999. The expected text is the
    // shortest one that parses back to that same float, not its full decimal expansion.
    EXPECT_EQ(FormatSaveValue(SaveValue(0.7f)), "0.7");
    EXPECT_EQ(FormatSaveValue(SaveValue(std::vector<std::int32_t>{4, -5})), "4,-5");
    EXPECT_EQ(FormatSaveValue(SaveValue(std::int64_t{1500})), "1500");
}

// ---- the store --------------------------------------------------------------

class SaveStoreTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees another's files.
    // Stores made in a test body are destroyed before this member is, while their folder is still
    // there.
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

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one SaveStoreTest already has.
class SaveRoundTripTest : public SaveStoreTest,
                          public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SaveRoundTripTest, ValueSurvivesANewStore) {
    const RoundTripCase& c = GetParam();
    {
        // The scope ends this store before the next one is made, so nothing it held in memory can
        // help the load below.
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("tg", c.encrypt), c.value).Ok());
    }
    SaveStore fresh(dir.Path());
    SaveValue out;
    SaveError error = fresh.Load(PathOf("tg", c.encrypt), TypeOf(c.value), out);
    ASSERT_TRUE(error.Ok()) << error.message;
    EXPECT_EQ(out, c.value);
    // Exists goes by the tag alone, so asking with the opposite flag still finds the entry,
    // although a Load with that flag is refused.
    EXPECT_TRUE(fresh.Exists(PathOf("tg", !c.encrypt)));
}

// Entries are stored one to a line, so the texts with line breaks, backslashes and control
// characters test the escaping. Written raw, "x plain y\nend 3 00" would put a false end line into
// the file. The space after \x01 also ends the hex escape, which would otherwise swallow the e of
// "end".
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
    // The value starts as an Int while a Long is asked for, so a store that wrote even a zero
    // default into it would change its type and be caught.
    SaveValue out(std::int32_t{5});
    EXPECT_EQ(store.Load(PathOf("cns"), SaveType::Long, out).status, SaveStatus::Missing);
    EXPECT_EQ(out, SaveValue(std::int32_t{5})) << "a failed load leaves the value alone";
    EXPECT_FALSE(store.Exists(PathOf("cns")));
    EXPECT_FALSE(std::filesystem::exists(File())) << "reading never creates the file";
    // Removing what is not there is reported as Missing, not as success, so a caller can tell that
    // nothing was deleted.
    EXPECT_EQ(store.Remove(PathOf("cns")).status, SaveStatus::Missing);
}

TEST_F(SaveStoreTest, SaveReplacesAndRemoveDeletes) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{2})).Ok());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    std::vector<SaveEntryInfo> list;
    ASSERT_TRUE(store.List(kFile, list).Ok());
    // Three saves leave two entries, because the second save under cns replaced the first.
    ASSERT_EQ(list.size(), 2u);
    SaveValue out;
    // This form of Load names no type and takes the value as whatever type it was stored with.
    ASSERT_TRUE(store.Load(PathOf("cns"), out).Ok());
    EXPECT_EQ(out, SaveValue(std::int64_t{2}));
    ASSERT_TRUE(store.Remove(PathOf("cns")).Ok());
    // New stores are asked here, so the answer shows that the removal reached the disk and that
    // the neighbouring entry survived the rewrite.
    EXPECT_FALSE(SaveStore(dir.Path()).Exists(PathOf("cns")));
    EXPECT_TRUE(SaveStore(dir.Path()).Exists(PathOf("nn")));
}

TEST_F(SaveStoreTest, FileIsOwnerOnly) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps only the permission bits: read and write
    // for the owner, nothing for the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SaveStoreTest, ValueOfAnotherTypeIsAnErrorNotADefault) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1500})).Ok());
    SaveValue out(std::int32_t{7});
    // 1500 would fit an Int, but the stored type decides: the store does not narrow a Long to suit
    // the caller.
    SaveError error = store.Load(PathOf("cns"), SaveType::Int, out);
    EXPECT_EQ(error.status, SaveStatus::WrongType);
    // The message has to name the stored type, so that whoever reads it learns what the entry
    // really is.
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
    // The first part is looked for as well, since a secret broken up by escapes or line breaks
    // would slip past the search for the whole text.
    EXPECT_EQ(bytes.find("Pa55"), std::string::npos);
    // Only the value is sealed. Tag, type and form stay readable, which is how an entry can be
    // listed, found or refused without the key.
    EXPECT_NE(bytes.find("pwd text sealed "), std::string::npos) << bytes;
    struct stat st {};
    ASSERT_EQ(::stat(store.KeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // This goes over whatever the store left in the folder, so a forgotten temporary file holding
    // the plain text would fail the test too.
    for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(ReadFile(item.path()).find(secret), std::string::npos) << item.path();
}

TEST_F(SaveStoreTest, NoKeyIsCreatedForPlainEntries) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    // The key comes into being with the first sealed save. A folder with plain entries only has no
    // key that could be lost.
    EXPECT_FALSE(std::filesystem::exists(store.KeyPath()));
}

TEST_F(SaveStoreTest, CipherFlagMustMatchTheStoredForm) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("s"))).Ok());
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    SaveValue out;
    // Both mismatches are refused. Handing out the sealed form as if it were the text, or trying
    // to open a plain value, would give the caller a wrong value with no sign of it.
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
    // Each attempt uses a new store, so no key kept in memory from the write can open the entry.
    SaveError error = SaveStore(dir.Path()).Load(PathOf("pwd", true), SaveType::Text, out);
    EXPECT_EQ(error.status, SaveStatus::Undecipherable) << error.message;
    std::filesystem::remove(key);
    error = SaveStore(dir.Path()).Load(PathOf("pwd", true), SaveType::Text, out);
    EXPECT_EQ(error.status, SaveStatus::Undecipherable) << error.message;
    EXPECT_FALSE(std::filesystem::exists(key)) << "reading never creates a key";
}

// The counterpart of the lost-key suite below: here the file holds a plain entry only, so no
// stored value depends on the damaged key and a new one can take its place.
TEST_F(SaveStoreTest, DamagedKeyWithNothingSealedUnderItIsPutAsideAndReplaced) {
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    }
    // Five bytes cannot be a key, which is 32 bytes long.
    WriteFile(dir / "save.key", "short");
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("ivo", true), SaveValue(std::string("12345678"))).Ok());
    // Even a useless key is renamed, not deleted, so its bytes can still be looked at later.
    EXPECT_EQ(CountFiles(dir.Path(), "save.key.unreadable-"), 1);
    SaveValue out;
    EXPECT_TRUE(store.Load(PathOf("ivo", true), SaveType::Text, out).Ok());
}

// ---- a lost key ---------------------------------------------------------------------------

// What happens to the key file between two runs of the game.
struct KeyLossCase {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing. It is
    // given the path of a key that exists and is good.
    void (*damage)(const std::filesystem::path& key);
};

void PrintTo(const KeyLossCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveKeyLossTest : public SaveStoreTest, public ::testing::WithParamInterface<KeyLossCase> {
protected:
    // Leaves two sealed entries and one plain one on disk, then harms the key as the last step. A
    // fatal failure in here makes GoogleTest skip the test body, so the bodies can rely on this
    // state.
    void SetUp() override {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("old-secret"))).Ok());
        ASSERT_TRUE(store.Save(PathOf("ivo", true), SaveValue(std::string("100001"))).Ok());
        ASSERT_TRUE(store.Save(PathOf("id"), SaveValue(std::string("100001"))).Ok());
        // The key has to be read before the damage is done, or there would be nothing good to put
        // back.
        goodKey = ReadFile(dir / "save.key");
        ASSERT_EQ(goodKey.size(), 32u);
        GetParam().damage(dir / "save.key");
    }
    void PutTheKeyBack() {
        // The damage may have left a folder, a FIFO or a link under this name. Writing without
        // removing it first would fail, wait for a reader or go to the link's target.
        std::filesystem::remove_all(dir / "save.key");
        WriteFile(dir / "save.key", goodKey);
    }
    std::string goodKey;
};

TEST_P(SaveKeyLossTest, SealedEntriesAreNeverOverwrittenAndOpenAgainWithTheKeyBack) {
    SaveStore store(dir.Path());
    SaveValue out;
    EXPECT_EQ(store.Load(PathOf("pwd", true), SaveType::Text, out).status,
              SaveStatus::Undecipherable);
    // Taken before the saves that must be refused, so that the comparison below covers all three
    // of them.
    const std::string before = ReadFile(File());
    // What the game did: a fresh secret and validator sealed over the old ones.
    SaveError error = store.Save(PathOf("pwd", true), SaveValue(std::string("new-secret")));
    EXPECT_FALSE(error.Ok());
    EXPECT_FALSE(error.message.empty());
    EXPECT_FALSE(store.Save(PathOf("ivo", true), SaveValue(std::string("guest"))).Ok());
    // opd has no entry yet, so nothing would be overwritten, and still the save must fail. In the
    // Replaced case the key even has the right size, so a look at its length would not be enough
    // to refuse.
    EXPECT_FALSE(store.Save(PathOf("opd", true), SaveValue(std::string("1"))).Ok())
        << "no new key while entries sealed under the old one are kept";
    EXPECT_EQ(ReadFile(File()), before);
    // This save changes the file, so it has to come after the comparison with the earlier bytes.
    EXPECT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{5})).Ok()) << "plain entries work";

    PutTheKeyBack();
    // The same store is used on purpose: it must look at the key again and not hold on to its
    // earlier failure.
    ASSERT_TRUE(store.Load(PathOf("pwd", true), SaveType::Text, out).Ok());
    EXPECT_EQ(out, SaveValue(std::string("old-secret")));
    ASSERT_TRUE(store.Load(PathOf("ivo", true), SaveType::Text, out).Ok());
    EXPECT_EQ(out, SaveValue(std::string("100001")));
    EXPECT_TRUE(store.Save(PathOf("opd", true), SaveValue(std::string("100001"))).Ok());
}

TEST_P(SaveKeyLossTest, GivingUpDropsOnlyWhatDoesNotOpenAndKeepsACopy) {
    SaveStore store(dir.Path());
    const std::string before = ReadFile(File());
    std::vector<std::string> dropped;
    ASSERT_TRUE(store.DropUndecipherable(kFile, &dropped).Ok());
    // The names come in tag order, ivo before pwd, although pwd was saved first. The plain entry
    // id does not need the key and is not among them.
    EXPECT_EQ(dropped, (std::vector<std::string>{"ivo", "pwd"}));
    ASSERT_EQ(CountFiles(dir.Path(), "savedata1.txt.given-up-"), 1);
    // Only the start of the copy's name is relied on, so the folder is searched by prefix. The
    // copy must equal the file from before the drop, sealed values included, so that a key found
    // later can still open them.
    for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
        if (item.path().filename().string().rfind("savedata1.txt.given-up-", 0) == 0) {
            EXPECT_EQ(ReadFile(item.path()), before);
        }
    SaveValue out;
    EXPECT_TRUE(store.Load(PathOf("id"), SaveType::Text, out).Ok());
    // The status is now Missing, where it was Undecipherable before the drop, so the game can
    // treat the entry as one never written.
    EXPECT_EQ(store.Load(PathOf("pwd", true), SaveType::Text, out).status, SaveStatus::Missing);
    // With no sealed entry left that the lost key protects, sealing works again.
    ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("new-secret"))).Ok());
    ASSERT_TRUE(SaveStore(dir.Path()).Load(PathOf("pwd", true), SaveType::Text, out).Ok());
    EXPECT_EQ(out, SaveValue(std::string("new-secret")));
}

// The first three cases leave no key, a wrong one of the right size, and 20 bytes of the 32. The
// others put something there that is not a regular file: a plain open of a FIFO waits for a
// writer, and reading /dev/zero never comes to an end, so a store that did either would hang the
// test.
INSTANTIATE_TEST_SUITE_P(
    Keys, SaveKeyLossTest,
    ::testing::Values(
        KeyLossCase{"Removed",
                    [](const std::filesystem::path& key) { std::filesystem::remove(key); }},
        KeyLossCase{"Replaced",
                    [](const std::filesystem::path& key) { WriteFile(key, std::string(32, 'k')); }},
        KeyLossCase{
            "Truncated",
            [](const std::filesystem::path& key) { WriteFile(key, ReadFile(key).substr(0, 20)); }},
        KeyLossCase{"Folder",
                    [](const std::filesystem::path& key) {
                        // The good key still has this name, and a folder cannot be created over a
                        // file. The FIFO and link cases clear the name for the same reason.
                        std::filesystem::remove(key);
                        std::filesystem::create_directory(key);
                    }},
        KeyLossCase{"Fifo",
                    [](const std::filesystem::path& key) {
                        std::filesystem::remove(key);
                        ::mkfifo(key.c_str(), 0600);
                    }},
        KeyLossCase{"LinkToDevZero",
                    [](const std::filesystem::path& key) {
                        std::filesystem::remove(key);
                        std::filesystem::create_symlink("/dev/zero", key);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, ADamagedKeyIsToldOnce) {
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("s"))).Ok());
    }
    WriteFile(dir / "save.key", "short");
    SaveStore store(dir.Path());
    SaveValue out;
    // Fifty loads meet the same bad key, but the player should hear of it once, so the list below
    // must hold a single problem.
    for (int i = 0; i < 50; ++i) store.Load(PathOf("pwd", true), SaveType::Text, out);
    auto problems = store.TakeFileProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, SaveProblemKind::KeyDamaged);
    // Loading alone never touches the key file. Compare the save above, which puts a damaged key
    // aside once nothing sealed needs it.
    EXPECT_TRUE(std::filesystem::exists(dir / "save.key")) << "kept where it is";
}

// Rebuilds the file with its entry lines ("TAG TYPE FORM VALUE") changed by edit, every
// check made anew, as a buggy or hostile writer could.
void RewriteLines(const std::filesystem::path& file,
                  const std::function<void(std::vector<std::string>&)>& edit) {
    // Only entries that verify come out of the reading, so the file must be good when this is
    // called, or lines would be lost before edit sees them.
    SaveFileReading reading = ReadSaveFile(ReadFile(file));
    std::vector<std::string> lines;
    for (const auto& [tag, e] : reading.entries)
        lines.push_back(tag + " " + e.type + " " + (e.sealed ? "sealed" : "plain") + " " + e.value);
    edit(lines);
    SaveFileEntries entries;
    for (const std::string& line : lines) {
        // The first three spaces part the fields, and the value may hold more of them. In "cns
        // long plain 12x" they are at 3, 8 and 14, which gives cns, long, plain and 12x. A line
        // added by edit needs all three spaces.
        size_t a = line.find(' '), b = line.find(' ', a + 1), c = line.find(' ', b + 1);
        entries[line.substr(0, a)] = {line.substr(a + 1, b - a - 1),
                                      line.substr(b + 1, c - b - 1) == "sealed",
                                      line.substr(c + 1)};
    }
    // Formatting computes the checks again, so the reader finds a whole file, and what the tests
    // then see comes from the entries, not from a failed check.
    WriteFile(file, FormatSaveFile(entries));
}

TEST_F(SaveStoreTest, SealedValueMovedToAnotherTagDoesNotDecipher) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("ivo", true), SaveValue(std::string("12345678"))).Ok());
    ASSERT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("secret"))).Ok());
    RewriteLines(File(), [](std::vector<std::string>& lines) {
        // The cut begins at the last space, so the text taken keeps that space in front and can be
        // joined straight onto the shortened pwd line.
        std::string ivo = lines[0].substr(lines[0].rfind(' '));
        lines[1] = lines[1].substr(0, lines[1].rfind(' ')) + ivo;  // pwd gets ivo's box
    });
    SaveValue out;
    SaveError error = store.Load(PathOf("pwd", true), SaveType::Text, out);
    // Both values are texts sealed under the same key, so only the tag tells them apart. The
    // sealing has to cover the tag, or one entry's secret could be passed off as another's.
    EXPECT_EQ(error.status, SaveStatus::Undecipherable) << error.message;
    // The same sealed value still opens under its own tag, so the failure above comes from the
    // move and not from a spoiled value.
    EXPECT_TRUE(store.Load(PathOf("ivo", true), SaveType::Text, out).Ok());
}

TEST_F(SaveStoreTest, BadValueAndUnknownTypeAreEntryErrorsAndKeptOnRewrite) {
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    ASSERT_TRUE(store.Save(PathOf("wno"), SaveValue(std::int32_t{3})).Ok());
    RewriteLines(File(), [](std::vector<std::string>& lines) {
        // The file's checks hold for both changed lines. What is wrong is the meaning: 12x is not
        // a number, and colour is not a type the store knows.
        lines[0] = "cns long plain 12x";
        lines.push_back("zzz colour plain red");
    });
    SaveValue out;
    EXPECT_EQ(store.Load(PathOf("cns"), SaveType::Long, out).status, SaveStatus::BadValue);
    // No type is asked for here, so the refusal comes from the stored type name itself.
    EXPECT_EQ(store.Load(PathOf("zzz"), out).status, SaveStatus::WrongType);
    ASSERT_TRUE(store.Load(PathOf("wno"), SaveType::Int, out).Ok());
    // A save writes the whole file again, so this is the moment at which an entry the store cannot
    // read could get lost.
    ASSERT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    SaveFileReading kept = ReadSaveFile(ReadFile(File()));
    ASSERT_TRUE(kept.whole);
    ASSERT_EQ(kept.entries.count("zzz"), 1u) << "an entry this version cannot read is kept";
    EXPECT_EQ(kept.entries["zzz"].type, "colour");
    EXPECT_EQ(kept.entries["zzz"].value, "red");
}

// ---- unreadable files -------------------------------------------------------

std::string GoodFile(const std::filesystem::path& dir) {
    SaveStore store(dir);
    // These are EXPECT checks because the function returns a value, while a fatal ASSERT only
    // works in functions that return void.
    EXPECT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{1500})).Ok());
    EXPECT_TRUE(store.Save(PathOf("nn"), SaveValue(std::string("Mia"))).Ok());
    EXPECT_TRUE(store.Save(PathOf("pwd", true), SaveValue(std::string("secret"))).Ok());
    return ReadFile(dir / kFile);
}

TEST_F(SaveStoreTest, EveryTruncationIsDetectedAndCostsOnlyTheCutEntries) {
    std::string good = GoodFile(dir.Path());
    SaveFileEntries all = ReadSaveFile(good).entries;
    for (size_t length = 0; length < good.size(); ++length) {
        std::string cut = good.substr(0, length);
        WriteFile(File(), cut);
        // A store in the other mode would move or rewrite the cut file, and the comparison at the
        // end of the round would no longer see it.
        SaveStore store(dir.Path(), SaveStore::OnUnreadable::Refuse);
        // Only the final line break may go: the end line still vouches for every byte.
        EXPECT_EQ(store.CheckFile(kFile).status,
                  length + 1 == good.size() ? SaveStatus::Ok : SaveStatus::FileUnreadable)
            << "cut at " << length;
        std::vector<SaveEntryInfo> listed;
        // The list is filled with the entries that verify even when the file as a whole does not,
        // so the status is left to CheckFile above.
        store.List(kFile, listed);
        for (const auto& [tag, entry] : all) {
            // The tag is searched for together with the line break before it, so a match inside a
            // value does not count. The + 1 steps over that break, and the next one found is the
            // end of the entry's line.
            size_t lineEnd = good.find('\n', good.find("\n" + tag + " ") + 1);
            // All bytes of the line are present once the cut is at its break or later. The entry
            // counts as whole even if the break itself is gone.
            bool whole = length >= lineEnd;
            bool found = std::any_of(listed.begin(), listed.end(),
                                     [&](const SaveEntryInfo& e) { return e.tag == tag; });
            EXPECT_EQ(found, whole || length + 1 == good.size()) << tag << " cut at " << length;
        }
        EXPECT_EQ(ReadFile(File()), cut) << "the tools' store changes nothing";
    }
}

struct GarbageCase {
    const char* name;
    // A std::string, because the binary case begins with a zero byte that would end a C string at
    // once. Its given length of 13 also takes in the literal's closing zero.
    std::string bytes;
};

void PrintTo(const GarbageCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveGarbageTest : public SaveStoreTest, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(SaveGarbageTest, NothingVerifiesSoMovedAsideReportedAndDefaultsUsed) {
    WriteFile(File(), GetParam().bytes);
    SaveStore store(dir.Path());
    SaveValue out(std::int64_t{0});
    // This first load finds the bad file and moves it aside. The value passed in stays as the
    // caller set it, so the game goes on with its own default.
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
    // Taking the problems also clears them, which is what keeps the game from showing the same
    // report again.
    EXPECT_TRUE(store.TakeFileProblems().empty());
    // From here on the store starts afresh.
    EXPECT_EQ(store.Load(PathOf("cns"), SaveType::Long, out).status, SaveStatus::Missing);
    ASSERT_TRUE(store.Save(PathOf("cns"), SaveValue(std::int64_t{10})).Ok());
    ASSERT_TRUE(SaveStore(dir.Path()).Load(PathOf("cns"), SaveType::Long, out).Ok());
    EXPECT_EQ(out, SaveValue(std::int64_t{10}));
    // Still one: the file written afresh reads well and is not moved aside in its turn.
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.unreadable-"), 1);
}

// An empty file counts as unreadable, unlike a missing one. A right header is not enough either:
// with no entry and no end line, with entries that lack their checks, or with an unknown format
// number, nothing verifies and nothing is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveGarbageTest,
    ::testing::Values(
        GarbageCase{"Empty", ""},
        GarbageCase{"Binary", std::string("\x00\xff\x13\x37garbage\n", 13)},
        GarbageCase{"Json", "{\"cns\": 1500}\n"}, GarbageCase{"HeaderOnly", "hanvel-save 2\n"},
        GarbageCase{"LinesWithoutChecks",
                    "hanvel-save 2\ncns long plain 1500\nend 1 00000000000000000000000000000000\n"},
        GarbageCase{"OtherFormat", "hanvel-save 9\ncns long plain 1500\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, OneFlippedByteIsDetected) {
    std::string good = GoodFile(dir.Path());
    for (size_t i = 0; i < good.size(); i += 7) {
        std::string bad = good;
        // The change swaps the case of a letter and turns a line break into an asterisk, so text
        // and line structure are both hit. Every seventh byte is tried, starting with the first.
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        WriteFile(File(), bad);
        SaveStore store(dir.Path(), SaveStore::OnUnreadable::Refuse);
        // Entries on the other lines may still verify, but CheckFile speaks for the file as a
        // whole, and one wrong byte is enough to fail it.
        EXPECT_EQ(store.CheckFile(kFile).status, SaveStatus::FileUnreadable) << "byte " << i;
    }
}

// ---- a damaged file costs the damaged entries only ------------------------------------

struct DamageCase {
    const char* name;
    // Takes the bytes of a good file and returns the damaged ones, without touching the disk.
    std::string (*damage)(const std::string& good);
    std::vector<std::string> kept;  // of cns, nn, pwd
    bool whole;                     // nothing lost: no report, no copy
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveDamageTest : public SaveStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SaveDamageTest, KeepsWhatVerifiesTellsOnceAndKeepsACopy) {
    const DamageCase& c = GetParam();
    std::string bad = c.damage(GoodFile(dir.Path()));
    WriteFile(File(), bad);
    // The default mode is used here, so the store may salvage the file. The first load in the loop
    // does it, and the later ones work on the repaired file.
    SaveStore store(dir.Path());
    const std::vector<std::pair<std::string, SaveValue>> all = {
        {"cns", SaveValue(std::int64_t{1500})},
        {"nn", SaveValue(std::string("Mia"))},
        {"pwd", SaveValue(std::string("secret"))}};
    for (const auto& [tag, value] : all) {
        bool kept = std::find(c.kept.begin(), c.kept.end(), tag) != c.kept.end();
        SaveValue out;
        SaveError error = store.Load(PathOf(tag, tag == "pwd"), TypeOf(value), out);
        // A dropped entry reads as Missing, the same as one never written, so the caller needs no
        // special path for damage.
        EXPECT_EQ(error.status, kept ? SaveStatus::Ok : SaveStatus::Missing)
            << tag << ": " << error.message;
        if (kept) {
            EXPECT_EQ(out, value) << tag;
        }
    }
    auto problems = store.TakeFileProblems();
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.unreadable-"), 0) << "never moved aside";
    if (c.whole) {
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.damaged-"), 0);
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, SaveProblemKind::EntriesDropped);
    ASSERT_EQ(CountFiles(dir.Path(), "savedata1.txt.damaged-"), 1);
    for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
        if (item.path().filename().string().rfind("savedata1.txt.damaged-", 0) == 0) {
            EXPECT_EQ(ReadFile(item.path()), bad) << "the copy is the damaged file as it was";
        }
    // The file itself is whole again, with the entries that verified, and stays quiet.
    EXPECT_TRUE(ReadSaveFile(ReadFile(File())).whole);
    // A second store finds nothing to report and makes no second copy, which shows that the repair
    // was written to disk and not just held in memory.
    SaveStore next(dir.Path());
    EXPECT_TRUE(next.CheckFile(kFile).Ok());
    EXPECT_TRUE(next.TakeFileProblems().empty());
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt.damaged-"), 1);
}

std::string FlipInValueOf(const std::string& good, const std::string& value) {
    std::string bad = good;
    // Changes the first character of the first match: "Mia" becomes "Lia" and "1500" becomes
    // "0500". The latter is still a proper number, so only the entry's check can reveal it. The
    // value has to occur in the file, as the position found is used as an index.
    bad[bad.find(value)] ^= 0x01;
    return bad;
}

// Damage outside the entry lines, in the header, the end line or after it, costs no entry but
// still leads to a report. The cut in the last entry keeps 20 characters of the pwd line: the 16
// of "pwd text sealed " and four of the value. A missing final line break alone counts as no
// damage at all.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveDamageTest,
    ::testing::Values(DamageCase{"ByteFlippedInAnUnrelatedEntry",
                                 [](const std::string& g) { return FlipInValueOf(g, "Mia"); },
                                 {"cns", "pwd"},
                                 false},
                      DamageCase{"ByteFlippedInCoins",
                                 [](const std::string& g) { return FlipInValueOf(g, "1500"); },
                                 {"nn", "pwd"},
                                 false},
                      DamageCase{"ByteFlippedInTheHeader",
                                 [](const std::string& g) { return FlipInValueOf(g, "hanvel"); },
                                 {"cns", "nn", "pwd"},
                                 false},
                      DamageCase{"ByteFlippedInTheEndLine",
                                 [](const std::string& g) {
                                     std::string bad = g;
                                     // The match starts at the line break, so + 2 is the n of
                                     // "end", which becomes an o. The line is then no longer an
                                     // end line.
                                     bad[g.rfind("\nend ") + 2] ^= 0x01;
                                     return bad;
                                 },
                                 {"cns", "nn", "pwd"},
                                 false},
                      DamageCase{"MissingFinalNewline",
                                 [](const std::string& g) { return g.substr(0, g.size() - 1); },
                                 {"cns", "nn", "pwd"},
                                 true},
                      DamageCase{"CutInTheEndLine",
                                 [](const std::string& g) { return g.substr(0, g.size() - 9); },
                                 {"cns", "nn", "pwd"},
                                 false},
                      DamageCase{
                          "CutInTheLastEntry",
                          [](const std::string& g) { return g.substr(0, g.find("pwd ") + 20); },
                          {"cns", "nn"},
                          false},
                      DamageCase{"LineRemoved",
                                 [](const std::string& g) {
                                     // The + 1 leaves the break before the line in place, and the
                                     // part taken out runs through the line's own break. The lines
                                     // that remain are intact, so only the end line can tell that
                                     // one is gone.
                                     size_t at = g.find("\nnn ") + 1;
                                     return g.substr(0, at) + g.substr(g.find('\n', at) + 1);
                                 },
                                 {"cns", "pwd"},
                                 false},
                      DamageCase{"GarbageAppended",
                                 [](const std::string& g) { return g + "\x01\x02 stray bytes\n"; },
                                 {"cns", "nn", "pwd"},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Thousands of random one-byte accidents (a changed, lost or added byte, a cut): whatever
// the reader keeps is an entry exactly as it was written, and one accident costs at most
// the two entries whose lines it touches.
TEST(SaveFileReading, RandomDamageKeepsOnlyTrueEntriesAndLosesAtMostTwo) {
    SaveFileEntries written;
    const char* const tags[] = {"cns", "nn",  "pwd", "ivo", "id",   "gd",  "wno",
                                "dno", "lno", "vlm", "vlf", "imo",  "ifo", "dad",
                                "bd2", "bt2", "lvt", "fpt", "dptr", "hvb"};
    int i = 0;
    for (const char* tag : tags) {
        SaveFileEntry& entry = written[tag];
        // Type, form, length and letter vary from entry to entry, so a value that landed under
        // another tag would show. Entry 8, for instance, is a text with the value "ii". The reader
        // checks lines, not meaning, so letters under the type long do no harm here.
        entry.type = i % 2 ? "long" : "text";
        entry.sealed = i % 5 == 0;
        entry.value.assign(static_cast<size_t>(1 + i % 7), static_cast<char>('a' + i));
        ++i;
    }
    const std::string good = FormatSaveFile(written);
    ASSERT_TRUE(ReadSaveFile(good).whole);
    // The fixed seed gives the same accidents on every run, so a failing round can be repeated.
    std::mt19937 random(20261225);
    for (int round = 0; round < 4000; ++round) {
        size_t at = random() % good.size();
        // Holds the bytes before the accident. Each case below adds what follows it, and the cut
        // adds nothing.
        std::string bad(good, 0, at);
        switch (round % 4) {
            case 0:
                // The mask is between 1 and 255 and never 0, so the byte really changes.
                bad.push_back(static_cast<char>(good[at] ^ (1 + random() % 255)));
                bad.append(good, at + 1, std::string::npos);
                break;
            case 1:
                bad.append(good, at + 1, std::string::npos);
                break;
            case 2:
                bad.push_back(static_cast<char>(random() % 256));
                bad.append(good, at, std::string::npos);
                break;
            case 3:
                break;  // cut at `at`
        }
        SaveFileReading reading = ReadSaveFile(bad);
        for (const auto& [tag, entry] : reading.entries) {
            auto it = written.find(tag);
            ASSERT_NE(it, written.end()) << "round " << round << ": invented \"" << tag << "\"";
            EXPECT_EQ(entry.type, it->second.type) << round;
            EXPECT_EQ(entry.sealed, it->second.sealed) << round;
            EXPECT_EQ(entry.value, it->second.value) << round;
        }
        // A cut can take away any number of entries, so it is left out. The other accidents harm
        // one line, or two when the break between them is lost or changed, so at least 18 of the
        // 20 entries must remain.
        if (round % 4 != 3) {
            EXPECT_GE(reading.entries.size() + 2, written.size()) << "round " << round;
        }
        // A file that lost only its final line break still counts as whole. That happens when the
        // accident hits the last byte and drops it or cuts there.
        if (bad != good && bad != good.substr(0, good.size() - 1)) {
            EXPECT_FALSE(reading.whole) << "round " << round;
        }
    }
}

// A file written by the first format (no entry checks) is read, and the next write
// brings it to the current one.
TEST_F(SaveStoreTest, FirstFormatFilesAreReadAndDamagedOnesSalvaged) {
    std::string body = "hanvel-save 1\ncns long plain 1500\nnn text plain Mia\n";
    // In this format the single checksum in the end line covers the header and all entry lines,
    // and the 2 is the number of entries.
    WriteFile(File(), body + "end 2 " + SaveFileChecksum(body) + "\n");
    {
        SaveStore store(dir.Path());
        SaveValue out;
        ASSERT_TRUE(store.Load(PathOf("cns"), SaveType::Long, out).Ok());
        EXPECT_EQ(out, SaveValue(std::int64_t{1500}));
        EXPECT_TRUE(store.TakeFileProblems().empty());
        ASSERT_TRUE(store.Save(PathOf("wno"), SaveValue(std::int32_t{2})).Ok());
        // rfind with position 0 can match only at the very start, so this asks whether the file
        // begins with the new header.
        EXPECT_EQ(ReadFile(File()).rfind("hanvel-save 2\n", 0), 0u);
        EXPECT_TRUE(store.Load(PathOf("nn"), SaveType::Text, out).Ok());
    }
    // Damaged: the whole lines of a first-format file are kept, a cut one is not.
    WriteFile(File(), body + "end 2 00000000000000000000000000000000\nxy long pl");
    SaveStore store(dir.Path());
    SaveValue out;
    EXPECT_TRUE(store.Load(PathOf("cns"), SaveType::Long, out).Ok());
    EXPECT_TRUE(store.Load(PathOf("nn"), SaveType::Text, out).Ok());
    // The line stops in the middle of its form and has no value, so there is nothing to salvage
    // from it.
    EXPECT_EQ(store.Load(PathOf("xy"), SaveType::Long, out).status, SaveStatus::Missing);
    EXPECT_EQ(store.TakeFileProblems().size(), 1u);
}

// ---- files that cannot be opened ------------------------------------------------------

struct UnopenableCase {
    const char* name;
    void (*make)(const std::filesystem::path& file);
    // A part of the message that tells this cause from the others, so a report with the wrong
    // reason fails the test.
    const char* said;  // in the report
};

void PrintTo(const UnopenableCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveUnopenableTest : public SaveStoreTest,
                           public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(SaveUnopenableTest, IsKeptNeverWaitedOnAndToldOnce) {
    GetParam().make(File());
    // Both modes run on the same file, one after the other. MoveAside comes first and has to leave
    // the file in place, or Refuse would have nothing to fail on.
    for (auto mode : {SaveStore::OnUnreadable::MoveAside, SaveStore::OnUnreadable::Refuse}) {
        SaveStore store(dir.Path(), mode);
        SaveValue out;
        // Every call has to return. A store that waited for a FIFO's writer or read a device to
        // its end would never get through the loop.
        for (int i = 0; i < 100; ++i) {
            SaveError error = store.Load(PathOf("cns"), SaveType::Long, out);
            ASSERT_EQ(error.status, SaveStatus::FileUnreadable);
            EXPECT_NE(error.message.find(GetParam().said), std::string::npos) << error.message;
        }
        // Saving has to fail as well: starting a new file would take the place of something whose
        // contents the store never saw.
        EXPECT_EQ(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).status,
                  SaveStatus::FileUnreadable);
        auto problems = store.TakeFileProblems();
        ASSERT_EQ(problems.size(), 1u) << "told once, not at every operation";
        EXPECT_EQ(problems[0].kind, SaveProblemKind::CannotOpen);
        // The check still gives the bad status but adds no new problem, so the list stays empty
        // after it was taken once.
        EXPECT_EQ(store.CheckFile(kFile).status, SaveStatus::FileUnreadable);
        EXPECT_TRUE(store.TakeFileProblems().empty());
    }
    // symlink_status looks at the link itself. Following it would fail for the link that points to
    // itself.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(File())))
        << "left where it is";
    // The dot at the end of the prefix leaves out the file itself, so any moved or copied version
    // would raise the count above one.
    EXPECT_EQ(CountFiles(dir.Path(), "savedata1.txt."), 1) << "only its lock file beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveUnopenableTest,
    ::testing::Values(
        UnopenableCase{"Folder",
                       [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
                       "is a folder"},
        UnopenableCase{"Fifo", [](const std::filesystem::path& f) { ::mkfifo(f.c_str(), 0600); },
                       "is a FIFO"},
        UnopenableCase{
            "LinkToDevZero",
            [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
            "is a device"},
        UnopenableCase{"TooLarge",
                       [](const std::filesystem::path& f) {
                           // The header is right and 2097152 bytes follow it, so the size alone is
                           // the reason for the refusal.
                           WriteFile(f, "hanvel-save 2\n" + std::string(2 << 20, 'x'));
                       },
                       "is larger than"},
        UnopenableCase{"DanglingLinkLoop",
                       [](const std::filesystem::path& f) {
                           // The target is the bare file name, which is looked up in the link's
                           // own folder, so the link leads back to itself and cannot be opened.
                           std::filesystem::create_symlink(f.filename(), f);
                       },
                       "cannot open"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, RefuseModeChangesNothing) {
    std::string garbage = "not a save file\n";
    WriteFile(File(), garbage);
    SaveStore store(dir.Path(), SaveStore::OnUnreadable::Refuse);
    SaveValue out;
    EXPECT_EQ(store.Load(PathOf("cns"), out).status, SaveStatus::FileUnreadable);
    EXPECT_EQ(store.Save(PathOf("cns"), SaveValue(std::int64_t{1})).status,
              SaveStatus::FileUnreadable);
    // Removing means rewriting the file, so it is refused just like the save. The bytes and the
    // folder are compared only after all three operations.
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
    // Going past the size limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the store can report.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    limit.rlim_cur = 256;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The limit and the signal setting hold for the whole process, so both are put back before the
    // first check. An assertion that returned early in between would leave them to the tests that
    // follow.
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
    // The number after "tmp." is the writer's process id. This one lies far above what Linux hands
    // out, so no living process can own the file.
    WriteFile(dir / "savedata1.txt.tmp.999999999.0", "half");
    std::string mine = "savedata1.txt.tmp." + std::to_string(::getpid()) + ".99";
    WriteFile(dir / mine, "in progress");
    SaveStore store(dir.Path());
    // Even a question about a missing entry is enough to start the sweep, so both files have to be
    // there before this call.
    EXPECT_FALSE(store.Exists(PathOf("cns")));
    EXPECT_FALSE(std::filesystem::exists(dir / "savedata1.txt.tmp.999999999.0"));
    EXPECT_TRUE(std::filesystem::exists(dir / mine)) << "a living writer's file stays";
}

TEST_F(SaveStoreTest, TwoStoresOnOneFolderSeeEachOther) {
    SaveStore game(dir.Path());
    SaveStore tool(dir.Path());
    SaveValue out;
    ASSERT_TRUE(game.Save(PathOf("cns"), SaveValue(std::int64_t{1})).Ok());
    // This makes the game's store read the file while nn is still missing. If it went on using
    // that reading, its save of wno below would write the tool's entry away.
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
    // Not even a lock file or a key may appear, so a bad path has to be refused before anything in
    // the folder is touched.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace platform
