/*
 * The first GetName picks a list file by the interface language, splits it into three lists and
 * then draws names from them. The file is tried once, even if reading fails, so a later change of
 * language has no effect until ResetInstance. Lists given directly to LoadList do not stop that
 * first try, which replaces them if the file reads.
 */
#include "profile/name_generator.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "platform/atomic_file.h"
#include "platform/localization.h"
#include "rules/setup.h"
#include "shell/game_util.h"

namespace profile {

namespace {

std::unique_ptr<NameGenerator>& Instance() {
    static std::unique_ptr<NameGenerator> instance;
    return instance;
}

std::string_view Trim(std::string_view s) {
    // The carriage return counts as blank, so files with CRLF line ends leave no stray character
    // in a row's last cell.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

const std::string& Pick(const std::vector<std::string>& list, rules::UniformIntSource& random) {
    // The list must not be empty. The upper bound is used as exclusive: a list of 3 draws index 0,
    // 1 or 2.
    return list[static_cast<size_t>(random.Range(0, static_cast<int>(list.size())))];
}

}  // namespace

NameGenerator& NameGenerator::GetInstance() {
    if (!Instance()) Instance() = std::make_unique<NameGenerator>();
    return *Instance();
}

void NameGenerator::ResetInstance() {
    Instance().reset();
}

void NameGenerator::LoadList(std::string_view csv) {
    surnameList.clear();
    nameList.clear();
    nameExtList.clear();
    bool header = true;
    while (!csv.empty()) {
        size_t end = csv.find('\n');
        std::string_view line = csv.substr(0, end);
        // A last line without a line break uses up the rest of the text, which ends the loop.
        csv.remove_prefix(end == std::string_view::npos ? csv.size() : end + 1);
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string>* lists[] = {&surnameList, &nameList, &nameExtList};
        // A row "A,,B" adds A to the surnames and B to the endings. A short row stops at its last
        // cell, and cells after the third are ignored.
        for (auto* list : lists) {
            size_t comma = line.find(',');
            std::string_view cell = Trim(line.substr(0, comma));
            if (!cell.empty()) list->emplace_back(cell);
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
    }
    loaded = true;
}

std::string NameGenerator::GetName(rules::UniformIntSource& random) {
    if (!tried) {
        tried = true;
        bool simplified =
            platform::Localization::Shared().CurrentLanguage() == shell::GameUtil::LANGUAGE_ZH_CN;
        std::filesystem::path file =
            assetsDir / (simplified ? "name_list_cn.csv" : "name_list_tw.csv");
        std::string text, error;
        if (platform::ReadWholeFile(file, text, &error, 1024 * 1024) == platform::ReadResult::Ok)
            LoadList(text);
        else
            spdlog::warn("names: cannot read {}: {}", file.string(),
                         error.empty() ? "missing" : error);
    }
    // Both forms of a name need a given name, so without one there is nothing to propose.
    if (!loaded || nameList.empty()) return "";
    bool withEnding = random.Range(0, 2) == 0;
    // With no endings loaded, this half of the draws falls through to the surname form.
    if (withEnding && !nameExtList.empty())
        return Pick(nameList, random) + Pick(nameExtList, random);
    if (surnameList.empty()) return Pick(nameList, random);
    return Pick(surnameList, random) + Pick(nameList, random);
}

std::string NameGenerator::GetName() {
    return GetName(shell::GameUtil::GetInstance().Random());
}

}  // namespace profile
