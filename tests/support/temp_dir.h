#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A directory of its own under the system's temporary folder, removed with its content
// when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pathorb-test-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    // Writes text byte for byte (no line-end translation).
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary | std::ios::trunc) << text;
    }
    void remove(const std::string& name) const { std::filesystem::remove(file(name)); }

    bool valid() const { return !path.empty(); }

private:
    std::filesystem::path path;
};
