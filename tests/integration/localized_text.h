#pragma once
// The localization table's text of a key in one of the game's languages, read from the
// built assets, for tests that check what a page shows in a player's language.

#include <fstream>
#include <string>

namespace testing_support {

// "TraditionalChinese", "SimplifiedChinese", "vi" or "English" (any other name reads the
// English column); "<no key KEY>" when the table has no such key.
inline std::string TextIn(const std::string& key, const std::string& language) {
    static const char* const kColumns[] = {"TraditionalChinese", "SimplifiedChinese", "vi",
                                           "English"};
    int column = 4;
    for (int i = 0; i < 4; ++i)
        if (language == kColumns[i]) column = i + 1;
    std::ifstream in(std::string(HANVEL_BIN_DIR) + "/../assets/localization.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "\t", 0) != 0) continue;
        std::size_t at = 0;
        for (int i = 0; i < column; ++i) at = line.find('\t', at) + 1;
        return line.substr(at, line.find('\t', at) - at);
    }
    return "<no key " + key + ">";
}

inline std::string EnglishText(const std::string& key) {
    return TextIn(key, "English");
}

// The English text with the table's line breaks ("\n") as spaces: a label's text as the
// dump shows a text the page wrapped.
inline std::string EnglishLine(const std::string& key) {
    std::string cell = EnglishText(key), text;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const bool lineBreak = cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == 'n';
        text.push_back(lineBreak ? ' ' : cell[i]);
        if (lineBreak) ++i;
    }
    return text;
}

}  // namespace testing_support
