// hanvel-save run as a user runs it: a real process on a real data folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <initializer_list>

#include "support/temp_dir.h"

namespace {

using testing_support::CountFiles;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// What one run of the tool left behind. The code stays -1 if the shell did not exit normally,
// which matches no code the tests expect.
struct Result {
    int code = -1;
    std::string out, err;
};

// Wraps an argument in single quotes for the shell, so spaces and empty strings arrive as one
// argument. A quote inside closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'') {
            quoted.append("'\\''");
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

// Every Save() starts a new process, so whatever one call passes on to the next has gone through
// the files under data.
class HanvelSaveTest : public ::testing::Test {
protected:
    Result Save(const std::vector<std::string>& args) {
        std::string command = Quote(std::string(HANVEL_BIN_DIR) + "/hanvel-save") + " --data-dir " +
                              Quote((dir / "data").string());
        for (const auto& arg : args) {
            command.push_back(' ');
            command.append(Quote(arg));
        }
        // The captures lie beside data, not in it, so tests that look through that folder do not
        // meet them. The next run overwrites them, so they are read back before returning.
        command.append(" >").append(Quote((dir / "out").string()));
        command.append(" 2>").append(Quote((dir / "err").string()));
        Result run;
        int status = std::system(command.c_str());
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(dir / "out");
        run.err = ReadFile(dir / "err");
        return run;
    }
    std::string SaveFile() { return ReadFile(dir / "data/savedata1.txt"); }

    TempDir dir;
};

TEST_F(HanvelSaveTest, SetThenGetCoins) {
    Result set = Save({"set", "cns", "long", "1500"});
    ASSERT_EQ(set.code, 0) << set.err;
    Result get = Save({"get", "cns"});
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "1500\n");
}

// A value for set and the text get must print for it. The two differ where the tool normalises:
// 0.70 comes back as 0.7.
struct TypeCase {
    const char* type;
    const char* value;
    const char* printed;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeCase.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.type << " " << c.value;
}

class HanvelSaveTypeTest : public HanvelSaveTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(HanvelSaveTypeTest, EveryTypeRoundTrips) {
    const TypeCase& c = GetParam();
    // Both passes use the tag tg in the same folder, so the enciphered set replaces the plain
    // entry, and list must then show one line, not two.
    for (bool encrypted : {false, true}) {
        std::vector<std::string> set = {"set", "tg", c.type, c.value};
        std::vector<std::string> get = {"get", "tg"};
        if (encrypted) {
            set.push_back("--encrypted");
            get.push_back("--encrypted");
        }
        Result r = Save(set);
        ASSERT_EQ(r.code, 0) << r.err;
        r = Save(get);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.printed) + "\n");
        r = Save({"list"});
        EXPECT_EQ(r.out, std::string("tg ") + c.type + (encrypted ? " enciphered" : "") + "\n");
    }
}

// 5000000000 does not fit in 32 bits, so it tells long from int. The empty ints list must be
// accepted as a value and print as a bare newline.
INSTANTIATE_TEST_SUITE_P(Types, HanvelSaveTypeTest,
                         ::testing::Values(TypeCase{"bool", "true", "true"},
                                           TypeCase{"int", "-3", "-3"},
                                           TypeCase{"long", "5000000000", "5000000000"},
                                           TypeCase{"float", "0.70", "0.7"},
                                           TypeCase{"text", "象棋 player", "象棋 player"},
                                           TypeCase{"ints", "1, 2,3", "1,2,3"},
                                           TypeCase{"ints", "", ""}));

TEST_F(HanvelSaveTest, EncipheredPasswordIsNeverInTheClear) {
    const std::string password = "Secret-Of-The-Player-42";
    ASSERT_EQ(Save({"set", "pwd", "text", password, "--encrypted"}).code, 0);
    ASSERT_EQ(Save({"set", "nn", "text", "Mia"}).code, 0);
    EXPECT_EQ(SaveFile().find(password), std::string::npos);
    // A part of the password is searched for too, since the whole could be absent merely because
    // it is stored in pieces.
    EXPECT_EQ(SaveFile().find("Secret"), std::string::npos);
    for (const auto& item : std::filesystem::directory_iterator(dir / "data"))
        EXPECT_EQ(ReadFile(item.path()).find(password), std::string::npos) << item.path();
    // list shows that pwd exists and is enciphered, but not its value; it comes second although it
    // was set first.
    Result list = Save({"list"});
    EXPECT_EQ(list.out, "nn text\npwd text enciphered\n");
    EXPECT_EQ(Save({"get", "pwd", "--encrypted"}).out, password + "\n");
    Result plain = Save({"get", "pwd"});
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find("--encrypted"), std::string::npos) << plain.err;
}

// A command line that must be refused; message need only occur somewhere in stderr. In the cases
// below, code 2 goes with a missing or unknown command or a missing value, and 1 with the rest.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class HanvelSaveBadInputTest : public HanvelSaveTest,
                               public ::testing::WithParamInterface<BadCase> {};

// The two entries written first give a bad command something to harm. The cases rely on them: cns
// is plain for PlainReadAsEnciphered, and nn stays unset for GetMissing and RemoveMissing.
TEST_P(HanvelSaveBadInputTest, ClearMessageNonZeroExitFileUnchanged) {
    ASSERT_EQ(Save({"set", "cns", "long", "1500"}).code, 0);
    ASSERT_EQ(Save({"set", "pwd", "text", "s", "--encrypted"}).code, 0);
    std::string before = SaveFile();
    Result run = Save(GetParam().args);
    EXPECT_EQ(run.code, GetParam().code) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SaveFile(), before);
}

// 2147483648 is one more than the largest 32-bit int. The lambda makes name part of the test's
// name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HanvelSaveBadInputTest,
    ::testing::Values(
        BadCase{"UnknownType", {"set", "cns", "money", "1"}, 1, "unknown type \"money\""},
        BadCase{
            "NotALong", {"set", "cns", "long", "12a"}, 1, "\"12a\" is not a value of type long"},
        BadCase{"IntTooBig", {"set", "wno", "int", "2147483648"}, 1, "not a value of type int"},
        BadCase{"NotABool", {"set", "hvb", "bool", "yes"}, 1, "not a value of type bool"},
        BadCase{"NotInts", {"set", "acc", "ints", "1,two"}, 1, "not a value of type ints"},
        BadCase{"BadTag", {"set", "a b", "int", "1"}, 1, "bad save path"},
        BadCase{"PathInTag", {"get", "../x"}, 1, "bad save path"},
        BadCase{"GetMissing", {"get", "nn"}, 1, "no entry \"nn\""},
        BadCase{"RemoveMissing", {"remove", "nn"}, 1, "no entry \"nn\""},
        BadCase{"PlainReadAsEnciphered", {"get", "cns", "--encrypted"}, 1, "leave out --encrypted"},
        BadCase{"NoCommand", {}, 2, "subcommand"},
        BadCase{"SetWithoutValue", {"set", "cns", "long"}, 2, "VALUE"},
        BadCase{"UnknownCommand", {"wipe"}, 2, "wipe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HanvelSaveTest, RemoveDeletesOnlyThatEntry) {
    ASSERT_EQ(Save({"set", "cns", "long", "1"}).code, 0);
    ASSERT_EQ(Save({"set", "pwd", "text", "s", "--encrypted"}).code, 0);
    ASSERT_EQ(Save({"remove", "pwd"}).code, 0);
    EXPECT_EQ(Save({"list"}).out, "cns long\n");
}

TEST_F(HanvelSaveTest, DamagedFileShowsWhatVerifiesAndIsNeverWritten) {
    std::filesystem::create_directories(dir / "data");
    ASSERT_EQ(Save({"set", "cns", "long", "1500"}).code, 0);
    ASSERT_EQ(Save({"set", "nn", "text", "Mia"}).code, 0);
    std::string good = SaveFile();
    std::string bad = good;
    // Mia becomes Xia, the same length with one byte changed, so nn fails its check while cns
    // still verifies.
    bad[bad.find("Mia")] = 'X';
    WriteFile(dir / "data/savedata1.txt", bad);
    Result list = Save({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "cns long\n");
    EXPECT_NE(list.err.find("is damaged"), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("\"nn\""), std::string::npos) << list.err;
    Result get = Save({"get", "cns"});
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "1500\n");
    EXPECT_EQ(Save({"get", "nn"}).code, 1);
    // Even a change to cns, which still reads well, must be refused, because the file around it is
    // damaged. The first list spells out its type so that the loop's element type can be deduced.
    for (auto args : {std::vector<std::string>{"set", "cns", "long", "1"}, {"remove", "cns"}}) {
        Result run = Save(args);
        EXPECT_EQ(run.code, 1) << args[0];
        EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
        EXPECT_EQ(SaveFile(), bad) << args[0];
    }
    EXPECT_EQ(CountFiles(dir / "data", "savedata1.txt."), 1) << "only the lock file beside it";
}

// With no entry that verifies, list and get fail too, unlike the test above, where list exits with
// 0 and the good entry is readable.
TEST_F(HanvelSaveTest, NothingVerifiesIsReportedAndLeftAlone) {
    std::filesystem::create_directories(dir / "data");
    WriteFile(dir / "data/savedata1.txt", "not a save file\n");
    for (auto args : {std::vector<std::string>{"list"},
                      {"get", "cns"},
                      {"set", "cns", "long", "1"},
                      {"remove", "cns"}}) {
        Result run = Save(args);
        EXPECT_EQ(run.code, 1) << args[0];
        EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
        EXPECT_EQ(SaveFile(), "not a save file\n") << args[0];
    }
}

// The copy the game keeps of a damaged file, read where it lies, sealed entries with the
// key beside it.
TEST_F(HanvelSaveTest, FileOptionTakesAPathToAKeptCopy) {
    ASSERT_EQ(Save({"set", "cns", "long", "1500"}).code, 0);
    ASSERT_EQ(Save({"set", "pwd", "text", "the-secret", "--encrypted"}).code, 0);
    std::string bytes = SaveFile();
    // 1500 becomes 7500, which breaks cns and leaves pwd intact.
    bytes[bytes.find("1500")] = '7';
    std::filesystem::path copy = dir / "data/savedata1.txt.damaged-20260101-000000";
    WriteFile(copy, bytes);
    // Built by hand because Save() always passes --data-dir, and this run must find its file
    // through --file alone.
    std::string command = Quote(std::string(HANVEL_BIN_DIR) + "/hanvel-save") + " --file " +
                          Quote(copy.string()) + " get pwd --encrypted 2>" +
                          Quote((dir / "err").string());
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "err");
    EXPECT_EQ(std::string(buffer, n), "the-secret\n");
    // The run succeeds for pwd and still names the damaged cns on stderr.
    EXPECT_NE(ReadFile(dir / "err").find("\"cns\""), std::string::npos) << ReadFile(dir / "err");
    EXPECT_EQ(ReadFile(copy), bytes) << "read, never written";
}

TEST_F(HanvelSaveTest, EmptyDataFolderListsNothing) {
    // Save() itself does not create data, so the folder could only come from the tool.
    Result run = Save({"list"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "reading creates nothing";
}

}  // namespace
