#include "recording/recordTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "recording/ffmpegSink.h"
#include "recording/pngFolderSink.h"

namespace {

namespace fs = std::filesystem;

std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool canCreateFileIn(const std::string& folder, std::string& error) {
    const std::string probe = folder + "/.pathorb-write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write into the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool usableFolder(const std::string& folder, std::string& error) {
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) {
        fs::create_directories(folder, failure);
        if (failure) {
            error = "cannot make the folder " + folder + ": " + failure.message();
            return false;
        }
    }
    return canCreateFileIn(folder, error);
}

bool writableFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

bool resolveRecordTarget(const std::string& out, RecordTarget& target, std::string& error) {
    if (out.empty()) {
        error = "no place to record to";
        return false;
    }
    std::error_code failure;
    const std::string extension = lowerExtension(out);
    target = RecordTarget{};
    target.path = out;
    if (fs::is_directory(out, failure) || extension.empty()) {
        target.kind = RecordKind::PngFolder;
        return usableFolder(out, error);
    }
    if (extension != ".mp4" && extension != ".gif") {
        error = "cannot record to " + out + ": unknown extension \"" + extension +
                "\" (a folder for PNG files, or a file ending in .gif or .mp4)";
        return false;
    }
    target.kind = extension == ".mp4" ? RecordKind::Mp4 : RecordKind::Gif;
    target.ffmpegPath = findFfmpeg();
    if (target.ffmpegPath.empty()) {
        error = "cannot record to " + out + ": ffmpeg is not installed (Debian package ffmpeg), or not on PATH";
        return false;
    }
    return writableFile(out, error);
}

std::unique_ptr<FrameSink> openRecordSink(const RecordTarget& target, double framesPerSecond) {
    if (target.kind == RecordKind::PngFolder) return std::make_unique<PngFolderSink>(target.path);
    const VideoFormat format = target.kind == RecordKind::Mp4 ? VideoFormat::Mp4 : VideoFormat::Gif;
    return std::make_unique<FfmpegSink>(target.ffmpegPath, format, framesPerSecond, target.path);
}
