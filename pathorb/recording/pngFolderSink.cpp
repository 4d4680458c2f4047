/*
 * Stores frames as numbered PNG files in one folder and can take them back. The counter written is
 * the number of the next file and, in discard, the last number to remove. Earlier frames are
 * cleared away by the first write, not when the sink is constructed.
 */
#include "recording/pngFolderSink.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "recording/pngFile.h"

namespace {

constexpr const char* kPrefix = "frame-";
constexpr const char* kSuffix = ".png";
constexpr size_t kLeastDigits = 6;

}  // namespace

std::string PngFolderSink::fileName(int index) {
    char name[32];
    // Six digits are a minimum: 42 gives frame-000042.png and 1000000 gives frame-1000000.png,
    // which is why isFrameName sets no upper limit.
    std::snprintf(name, sizeof name, "frame-%06d.png", index);
    return name;
}

bool PngFolderSink::isFrameName(const std::string& name) {
    const std::string prefix = kPrefix;
    const std::string suffix = kSuffix;
    // At least 6 + 6 + 4 = 16 characters, so prefix and suffix cannot overlap and the subtractions
    // below cannot wrap.
    if (name.size() < prefix.size() + kLeastDigits + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

bool PngFolderSink::removeOldFrames(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure)) {
        const std::string name = entry->path().filename().string();
        if (!isFrameName(name)) continue;
        if (::unlink(entry->path().c_str()) != 0) {
            error = "cannot remove the old frame " + entry->path().string() + " from another recording";
            return false;
        }
    }
    if (failure) error = "cannot read the folder " + folder + ": " + failure.message();
    return !failure;
}

bool PngFolderSink::write(const ofPixels& frame, std::string& error) {
    // cleared is set only after the removal succeeded, so a new frame is not written among old
    // ones.
    if (!cleared && !removeOldFrames(error)) return false;
    cleared = true;
    if (!writePngFile(folder + "/" + fileName(written), frame, error)) return false;
    ++written;
    return true;
}

void PngFolderSink::discard() {
    // The frame whose write failed may be there in part.
    for (int index = 0; index <= written; ++index) ::unlink((folder + "/" + fileName(index)).c_str());
    if (madeFolder) ::rmdir(folder.c_str());
}
