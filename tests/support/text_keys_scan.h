#pragma once
// The localization keys the client's code asks for, read from its sources. A key is a
// string literal that reaches a parameter named textKey (Localization::Text, ui::Text,
// services::Text, ShowServerErrorMessage, ...), found three ways:
//   - a call of a function declared with a textKey parameter, the literal (or each literal
//     of a ?: choice) at that parameter's place;
//   - a variable or a designated member named textKey initialised or assigned a literal;
//   - nothing else: a literal glued to "+" is a prefix ("month_" + n), not a key.
// The lexer knows comments, string and character literals (raw strings included), so a
// "//" inside a text is no comment.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct SourceToken {
    enum Kind { Identifier, Literal, Punct } kind;
    std::string text;
    std::string where;  // file:line
};

inline std::vector<SourceToken> LexSource(const std::string& src, const std::string& file) {
    std::vector<SourceToken> out;
    int line = 1;
    auto at = [&] { return file + ":" + std::to_string(line); };
    for (std::size_t i = 0; i < src.size();) {
        char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            while (i < src.size() && src[i] != '\n') ++i;
        } else if (src.compare(i, 2, "/*") == 0) {
            std::size_t end = src.find("*/", i + 2);
            end = end == std::string::npos ? src.size() : end + 2;
            for (std::size_t k = i; k < end; ++k) line += src[k] == '\n';
            i = end;
        } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            std::size_t open = src.find('(', i);
            std::string close(1, ')');
            close.append(src, i + 2, open - i - 2);
            close.push_back('"');
            std::size_t end = src.find(close, open);
            end = end == std::string::npos ? src.size() : end + close.size();
            out.push_back({SourceToken::Literal, "", at()});  // raw texts are never keys
            for (std::size_t k = i; k < end; ++k) line += src[k] == '\n';
            i = end;
        } else if (c == '"' || c == '\'') {
            std::string text;
            std::size_t k = i + 1;
            for (; k < src.size() && src[k] != c; ++k) {
                if (src[k] == '\\' && k + 1 < src.size()) ++k;
                text += src[k];
            }
            if (c == '"') out.push_back({SourceToken::Literal, text, at()});
            i = k + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t k = i;
            while (k < src.size() &&
                   (std::isalnum(static_cast<unsigned char>(src[k])) || src[k] == '_'))
                ++k;
            out.push_back({SourceToken::Identifier, src.substr(i, k - i), at()});
            i = k;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < src.size() &&
                   (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.'))
                ++i;
        } else {
            std::string p(1, c);
            if (i + 1 < src.size() &&
                (src.compare(i, 2, "==") == 0 || src.compare(i, 2, "::") == 0))
                p = src.substr(i, 2);
            out.push_back({SourceToken::Punct, p, at()});
            i += p.size();
        }
    }
    return out;
}

inline bool IsTextKeyName(const std::string& name) {
    return name == "textKey" ||
           (name.size() > 7 && name.compare(name.size() - 7, 7, "TextKey") == 0);
}

// key -> where it is asked for (the first place).
using KeyUses = std::map<std::string, std::string>;

inline KeyUses ScanTextKeys(const std::vector<std::filesystem::path>& roots) {
    std::vector<std::vector<SourceToken>> files;
    for (const auto& root : roots)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            files.push_back(LexSource(text.str(), entry.path().filename().string()));
        }

    // Functions with a textKey parameter, and its place (declarations: a name, "(", then
    // parameters whose last identifier is the parameter's name).
    std::map<std::string, std::set<int>> keyParams;
    for (const auto& t : files)
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != SourceToken::Identifier || t[i + 1].text != "(") continue;
            static const std::set<std::string> kKeywords = {"if",     "while",  "for",  "switch",
                                                            "return", "sizeof", "catch"};
            if (kKeywords.count(t[i].text)) continue;
            int depth = 0, param = 0;
            for (std::size_t k = i + 1; k < t.size(); ++k) {
                const std::string& x = t[k].text;
                if (x == "(" || x == "{" || x == "[") ++depth;
                if (x == ")" || x == "}" || x == "]") {
                    if (--depth == 0) break;
                }
                if (depth == 1 && x == ",") ++param;
                // A parameter is declared after its type; a use in a call follows "(" or ",".
                const std::string& before = t[k - 1].text;
                bool declared = t[k - 1].kind == SourceToken::Identifier || before == "&" ||
                                before == "*" || before == ">";
                if (depth == 1 && declared && t[k].kind == SourceToken::Identifier &&
                    IsTextKeyName(x) && k + 1 < t.size() &&
                    (t[k + 1].text == "," || t[k + 1].text == ")" || t[k + 1].text == "="))
                    keyParams[t[i].text].insert(param);
            }
        }

    KeyUses uses;
    auto take = [&](const std::vector<SourceToken>& t, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (t[k].kind != SourceToken::Literal || t[k].text.empty()) continue;
            bool glued = (k > from && t[k - 1].text == "+") || (k + 1 < to && t[k + 1].text == "+");
            if (!glued) uses.emplace(t[k].text, t[k].where);
        }
    };
    for (const auto& t : files)
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != SourceToken::Identifier) continue;
            // textKey = "x", textKey{"x"}, .textKey = "x", const char* textKey = c ? "a" : "b";
            if (IsTextKeyName(t[i].text) && (t[i + 1].text == "=" || t[i + 1].text == "{")) {
                std::size_t k = i + 2;
                while (k < t.size() && t[k].text != ";" && t[k].text != "," && t[k].text != "}")
                    ++k;
                take(t, i + 2, k);
                continue;
            }
            auto found = keyParams.find(t[i].text);
            if (found == keyParams.end() || t[i + 1].text != "(") continue;
            int depth = 0, param = 0;
            std::size_t argStart = i + 2;
            for (std::size_t k = i + 1; k < t.size(); ++k) {
                const std::string& x = t[k].text;
                bool closes = false;
                if (x == "(" || x == "{" || x == "[") ++depth;
                if (x == ")" || x == "}" || x == "]") closes = --depth == 0;
                if ((depth == 1 && x == ",") || closes) {
                    if (found->second.count(param)) take(t, argStart, k);
                    ++param;
                    argStart = k + 1;
                }
                if (closes) break;
            }
        }
    return uses;
}

}  // namespace testing_support
