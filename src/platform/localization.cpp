/*
 * Loads a tab-separated table of texts, one column per language, and looks texts up by key in the
 * current language. Loading fills local containers and replaces the table only when the whole
 * input is valid, so a failed load leaves the old one in use. Each new table or change of language
 * raises revision. KeepLanguageIn names a file that restores the choice and that
 * SetCurrentLanguage writes from then on.
 */
#include "platform/localization.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/data_dir.h"

namespace platform {

namespace {

// Cells cannot hold real tabs or newlines, so these are written as escapes. An unknown escape such
// as \x and a backslash at the end stay as written.
std::string UnescapeCell(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            char next = cell[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += cell[i];
    }
    return out;
}

// Empty cells are kept, and even an empty line gives one cell, so cells[0] exists for every
// caller.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> cells;
    while (true) {
        size_t tab = line.find('\t');
        cells.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    return cells;
}

}  // namespace

// Compares prefixes, so "en_US" and "en" both give English; a locale that matches none, such as
// "fr_FR", gives Traditional Chinese.
std::string LanguageForLocale(std::string_view locale) {
    auto startsWith = [&](std::string_view p) { return locale.substr(0, p.size()) == p; };
    if (startsWith("zh_CN") || startsWith("zh_SG") || startsWith("zh-Hans"))
        return std::string(kLanguageSimplifiedChinese);
    if (startsWith("vi")) return std::string(kLanguageVietnamese);
    if (startsWith("en")) return std::string(kLanguageEnglish);
    return std::string(kLanguageTraditionalChinese);
}

Localization::Localization() : current(kLanguageTraditionalChinese) {}

Localization& Localization::Shared() {
    static Localization instance;
    return instance;
}

bool Localization::LoadTable(const std::filesystem::path& file, std::string* error) {
    std::string text, why;
    // A missing file gets its own message; other read failures pass on the reader's reason.
    ReadResult read = ReadWholeFile(file, text, &why);
    if (read != ReadResult::Ok) {
        if (error)
            *error =
                read == ReadResult::Missing ? "no localization table at " + file.string() : why;
        return false;
    }
    if (!LoadTableText(text, &why)) {
        if (error) *error = file.string() + ": " + why;
        return false;
    }
    return true;
}

// The first line that is neither empty nor a comment is the header; each later one is a row.
bool Localization::LoadTableText(std::string_view text, std::string* error) {
    std::vector<std::string> header;
    std::unordered_map<std::string, std::vector<std::string>> table;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so errors name the line as an editor
        // shows it.
        ++lineNumber;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        auto cells = SplitTabs(line);
        if (header.empty()) {
            if (cells[0] != "key" || cells.size() < 2)
                return fail("the header must be \"key\" and the language names");
            for (size_t i = 1; i < cells.size(); ++i) {
                if (cells[i].empty()) return fail("a language column has no name");
                header.emplace_back(cells[i]);
            }
            continue;
        }
        if (cells[0].empty()) return fail("a row without a key");
        if (cells.size() > header.size() + 1)
            return fail("more cells than languages in \"" + std::string(cells[0]) + "\"");
        // Sized to the header, not the row, so a short row leaves empty texts at its end and any
        // column index from Column fits every row.
        std::vector<std::string> texts(header.size());
        for (size_t i = 1; i < cells.size(); ++i) texts[i - 1] = UnescapeCell(cells[i]);
        // emplace does not overwrite, so a repeated key is caught here.
        if (!table.emplace(std::string(cells[0]), std::move(texts)).second)
            return fail("the key \"" + std::string(cells[0]) + "\" is repeated");
    }
    if (header.empty()) return fail("no header row");
    languages = std::move(header);
    rows = std::move(table);
    // A language restored before loading may not be in this table; the first column then takes
    // over, and the kept file is not rewritten.
    if (Column(current) < 0) current = languages.front();
    ++revision;
    return true;
}

std::vector<std::string> Localization::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const auto& [key, texts] : rows) keys.push_back(key);
    // The map has no fixed order; sorting makes the list repeatable.
    std::sort(keys.begin(), keys.end());
    return keys;
}

int Localization::Column(std::string_view language) const {
    auto it = std::find(languages.begin(), languages.end(), language);
    return it == languages.end() ? -1 : static_cast<int>(it - languages.begin());
}

void Localization::LogMissing(std::string_view key, std::string_view language) {
    std::string id = std::string(key) + "|" + std::string(language);
    // Each pair of key and language is logged once, however often the text is asked for.
    if (!logged.insert(id).second) return;
    if (!HasKey(key)) {
        missingKeys.emplace_back(key);
        spdlog::warn("localization: no text for key \"{}\"", key);
    } else {
        spdlog::warn("localization: key \"{}\" has no {} text", key, language);
    }
}

std::string Localization::Text(std::string_view key) {
    return Text(key, current);
}

// Tries the asked language, then English, then gives the key itself. An empty cell counts as no
// text, and the gap is logged even when English fills it.
std::string Localization::Text(std::string_view key, std::string_view language) {
    auto row = rows.find(std::string(key));
    if (row == rows.end()) {
        LogMissing(key, language);
        return std::string(key);
    }
    int column = Column(language);
    if (column >= 0 && !row->second[column].empty()) return row->second[column];
    LogMissing(key, language);
    int english = Column(kLanguageEnglish);
    if (english >= 0 && !row->second[english].empty()) return row->second[english];
    return std::string(key);
}

bool Localization::SetCurrentLanguage(std::string_view language) {
    // Before a table is loaded there are no columns, so every language is refused here.
    if (Column(language) < 0) {
        spdlog::warn("localization: unknown language \"{}\"", language);
        return false;
    }
    if (current != language) {
        current = std::string(language);
        ++revision;
    }
    // Written even when the language did not change. A failed write is only logged: the choice
    // holds for this run and the call still returns true.
    if (!languageFile.empty()) {
        std::string error;
        if (!EnsureDataDir(languageFile.parent_path(), &error) ||
            !ReplaceFileAtomically(languageFile, current + "\n", 0600, &error))
            spdlog::error("localization: cannot keep the language: {}", error);
    }
    return true;
}

void Localization::KeepLanguageIn(const std::filesystem::path& file) {
    // Stored before reading, so a first run without the file still writes later choices there.
    languageFile = file;
    std::string text;
    if (ReadWholeFile(file, text) != ReadResult::Ok) return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Before a table is loaded the choice is taken on trust; loading checks it.
    if ((languages.empty() || Column(text) >= 0) && !text.empty() && text != current) {
        // Set directly because SetCurrentLanguage would refuse it before a table is loaded and
        // would write the file back.
        current = text;
        ++revision;
    }
}

}  // namespace platform
