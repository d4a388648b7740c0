#pragma once
// NameGenerator: proposed nicknames for a new player. On first use it reads the name list
// of the interface language ("name_list_cn.csv" for simplified Chinese, else
// "name_list_tw.csv", in the assets folder): a comma-separated table whose first row is a
// header; from each later row the first cell is a surname, the second a given name, the
// third an ending, blank cells skipped. A name is, with even odds, a given name and an
// ending, or a surname and a given name. The lists load once a run.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rules {
class UniformIntSource;
}

namespace profile {

class NameGenerator {
public:
    static NameGenerator& GetInstance();
    static void ResetInstance();  // tests

    // Where the lists are (the client sets it at start).
    std::filesystem::path assetsDir;

    // A proposed name; "" when the list could not be read.
    std::string GetName(rules::UniformIntSource& random);
    std::string GetName();  // with the game's random source

    // Reads a list's text into the three lists (the first row is the header).
    void LoadList(std::string_view csv);
    bool Loaded() const { return loaded; }

    std::vector<std::string> surnameList, nameList, nameExtList;

private:
    bool loaded = false, tried = false;
};

}  // namespace profile
