#pragma once
// Texts by key in the player's language, from one table asset (assets/localization.tsv):
// a header row "key" followed by the language names, then one row per key with a
// cell per language. Cells are separated by tabs; "\n" in a cell is a line break,
// "\t" a tab and "\\" a backslash. Lines starting with "#" are comments.
//
// A key the table lacks shows as the key itself and is logged once; an empty cell
// falls back to English, then to the key. Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

// The language names the game stores and compares.
inline constexpr std::string_view kLanguageTraditionalChinese = "TraditionalChinese";
inline constexpr std::string_view kLanguageSimplifiedChinese = "SimplifiedChinese";
inline constexpr std::string_view kLanguageVietnamese = "vi";
inline constexpr std::string_view kLanguageEnglish = "English";

// The language a new installation starts in for a POSIX locale such as "zh_CN.UTF-8":
// simplified Chinese for zh_CN and zh_SG, traditional Chinese for other Chinese
// locales and every locale without a column of its own, Vietnamese, English.
std::string LanguageForLocale(std::string_view locale);

class Localization {
public:
    Localization();

    // Table
    bool LoadTable(const std::filesystem::path& file, std::string* error = nullptr);
    bool LoadTableText(std::string_view text, std::string* error = nullptr);
    bool HasKey(std::string_view key) const { return rows.count(std::string(key)) != 0; }
    const std::vector<std::string>& Languages() const { return languages; }
    std::vector<std::string> Keys() const;

    // Texts
    // A parameter named textKey carries a localization key: the table test finds the
    // literal keys the code passes through such parameters and checks them.
    std::string Text(std::string_view textKey);  // current language
    std::string Text(std::string_view textKey, std::string_view language);
    const std::vector<std::string>& MissingKeys() const { return missingKeys; }

    // Current language
    const std::string& CurrentLanguage() const { return current; }
    bool SetCurrentLanguage(std::string_view language);  // false, unchanged, if not in the table
    std::uint64_t Revision() const { return revision; }  // moves on every switch, for labels
    // Keeps the choice in this file across runs; a choice already there is applied now.
    void KeepLanguageIn(const std::filesystem::path& file);

    // The one instance of the run, for pages that have no other way to it.
    static Localization& Shared();

private:
    int Column(std::string_view language) const;
    void LogMissing(std::string_view key, std::string_view language);

    std::vector<std::string> languages;
    std::unordered_map<std::string, std::vector<std::string>> rows;
    std::string current;
    std::uint64_t revision = 0;
    std::filesystem::path languageFile;
    std::vector<std::string> missingKeys;
    std::unordered_set<std::string> logged;  // "key|language" already logged
};

}  // namespace platform
