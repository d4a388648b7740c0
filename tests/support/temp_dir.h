/*
 * The folder lives exactly as long as its TempDir object, and the free functions below read, write
 * and count files at whatever path they are given.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it
// when the fixture goes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hanvel-test-XXXXXX").string();
        // mkdtemp rewrites the X's in place and creates the folder; on failure it returns null and
        // path stays empty, which the destructor checks.
        char* made = ::mkdtemp(pattern.data());
        if (made != nullptr) path = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Names in the folder that start with prefix.
inline int CountFiles(const std::filesystem::path& dir, const std::string& prefix) {
    int n = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (item.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

}  // namespace testing_support
