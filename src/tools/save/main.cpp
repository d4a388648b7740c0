// hanvel-save: reads and edits the game's save file, for support and debugging.
//
//   hanvel-save [--data-dir DIR] [--file NAME] list
//   hanvel-save [--data-dir DIR] [--file NAME] get TAG [--encrypted]
//   hanvel-save [--data-dir DIR] [--file NAME] set TAG TYPE VALUE [--encrypted]
//   hanvel-save [--data-dir DIR] [--file NAME] remove TAG
//
// --file is a name inside the data folder, or a path to a save file anywhere (a copy the
// game kept aside, "savedata1.txt.damaged-..."), whose key is looked for beside it.
// TYPE is one of bool, int, long, float, text, ints (ints: "1,2,3"; an empty text is
// an empty array). list prints one entry a line, "TAG TYPE", with "enciphered" after the
// enciphered ones, which it does not open. Of a damaged file, list and get show the
// entries that still verify and say on standard error which did not; set and remove
// refuse it. A file that cannot be read is reported and left exactly as it is; so is the
// file whenever a command fails.
// Exit status: 0 done, 1 the command failed (message on standard error), 2 bad usage.

#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/data_dir.h"
#include "platform/save_file.h"

namespace {

using platform::SaveError;
using platform::SaveStatus;
using platform::SaveStore;

int Fail(const std::string& message) {
    std::cerr << "hanvel-save: " << message << "\n";
    return 1;
}

std::string PathText(const std::string& file, const std::string& tag, bool encrypted) {
    return platform::FormatSavePath({file, tag, encrypted});
}

std::string Explain(const SaveError& error, const std::string& tag, bool encrypted) {
    switch (error.status) {
        case SaveStatus::Missing:
            return "no entry \"" + tag + "\"";
        case SaveStatus::WrongCipher:
            return error.message + (encrypted ? " (leave out --encrypted)" : " (add --encrypted)");
        default:
            return error.message;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The tool's own messages go to standard error as plain lines; the store's log
    // lines would repeat them.
    spdlog::set_level(spdlog::level::off);

    CLI::App app{"Reads and edits the Hanvel save file."};
    app.require_subcommand(0, 1);  // none is reported below, naming the commands
    std::string dataDir, file = "savedata1.txt";
    app.add_option("--data-dir", dataDir, "data folder (default $XDG_DATA_HOME/hanvel)");
    app.add_option("--file", file, "save file: a name inside the data folder, or a path")
        ->capture_default_str();

    CLI::App* list = app.add_subcommand("list", "print every entry with its type");

    std::string tag, typeName, value;
    bool encrypted = false;
    CLI::App* get = app.add_subcommand("get", "print the value of an entry");
    get->add_option("TAG", tag)->required();
    get->add_flag("--encrypted", encrypted, "the entry is enciphered");

    CLI::App* set = app.add_subcommand("set", "store a value, replacing any earlier one");
    set->add_option("TAG", tag)->required();
    set->add_option("TYPE", typeName, "bool, int, long, float, text or ints")->required();
    set->add_option("VALUE", value)->required();
    set->add_flag("--encrypted", encrypted, "store it enciphered");
    set->positionals_at_end(false);

    CLI::App* remove = app.add_subcommand("remove", "delete an entry");
    remove->add_option("TAG", tag)->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (app.get_subcommands().empty()) {
        std::cerr
            << "hanvel-save: a subcommand is required: list, get, set or remove (see --help)\n";
        return 2;
    }

    std::string error;
    std::filesystem::path dir;
    if (file.find('/') != std::string::npos) {
        // A path: its folder stands for the data folder.
        if (!dataDir.empty()) return Fail("--file PATH and --data-dir cannot be given together");
        std::filesystem::path path(file);
        dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
        file = path.filename().string();
    } else {
        dir = platform::ResolveDataDir(
            dataDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(dataDir), &error);
        if (dir.empty()) return Fail(error);
    }
    if (!platform::IsSaveFileName(file))
        return Fail("\"" + file + "\" is not a save file name (letters, digits, '_', '-', '.')");
    SaveStore store(dir, SaveStore::OnUnreadable::Refuse);

    // A damaged file: what still verifies may be read; nothing is written to it.
    bool reading = list->parsed() || get->parsed();
    SaveError check = store.CheckFile(file);
    if (!check.Ok()) {
        std::vector<platform::SaveEntryInfo> salvaged;
        store.List(file, salvaged);
        if (!reading || salvaged.empty()) return Fail(check.message);
        std::cerr << "hanvel-save: warning: " << check.message
                  << "; showing the entries that verify\n";
    }

    if (list->parsed()) {
        std::vector<platform::SaveEntryInfo> entries;
        SaveError result = store.List(file, entries);
        if (!result.Ok() && entries.empty()) return Fail(result.message);
        for (const auto& entry : entries)
            std::cout << entry.tag << " " << entry.type << (entry.encrypted ? " enciphered" : "")
                      << "\n";
        return 0;
    }

    if (!platform::ParseSavePath(PathText(file, tag, encrypted), &error)) return Fail(error);
    std::string path = PathText(file, tag, encrypted);

    if (get->parsed()) {
        platform::SaveValue out;
        SaveError result = store.Load(path, out);
        if (!result.Ok()) return Fail(Explain(result, tag, encrypted));
        std::cout << platform::FormatSaveValue(out) << "\n";
        return 0;
    }

    if (set->parsed()) {
        auto type = platform::ParseSaveTypeName(typeName);
        if (!type)
            return Fail("unknown type \"" + typeName +
                        "\"; use bool, int, long, float, text or ints");
        auto parsed = platform::ParseSaveValue(*type, value);
        if (!parsed) return Fail("\"" + value + "\" is not a value of type " + typeName);
        SaveError result = store.Save(path, *parsed);
        if (!result.Ok()) return Fail(result.message);
        return 0;
    }

    if (remove->parsed()) {
        // Whether the entry is stored enciphered does not matter for removing it.
        SaveError result = store.Remove(path);
        if (!result.Ok()) return Fail(Explain(result, tag, encrypted));
        return 0;
    }
    return 2;
}
