/*
 * Decides from OUT what kind of recording it is, checks that it can be written, and later opens
 * the matching sink. resolveRecordTarget has to succeed first, because openRecordSink relies on
 * the ffmpeg path and the madeFolder flag it filled in. The checks report a failure as false with
 * a message in error.
 */
#include "recording/recordTarget.h"

#include <filesystem>

#include "recording/ffmpegSink.h"
#include "recording/pngFolderSink.h"
#include "recording/wholeFile.h"

namespace {

namespace fs = std::filesystem;

bool usableFolder(const std::string& folder, bool& made, std::string& error) {
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) {
        fs::create_directories(folder, failure);
        if (failure) {
            error = "cannot make the folder " + folder + ": " + failure.message();
            return false;
        }
        // Remembered so that PngFolderSink::discard may remove the folder again; a folder that was
        // there before leaves the flag false.
        made = true;
    }
    std::string reason;
    if (canCreateFileIn(folder, reason)) return true;
    error = "cannot write into the folder " + folder + ": " + reason;
    return false;
}

bool writableFile(const std::string& path, std::string& error) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    // A path that does not exist yet passes, and so does one whose status cannot be read;
    // canCreateFileIn then decides.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = "cannot write " + path + ": it is not a file";
        return false;
    }
    std::string reason;
    if (canCreateFileIn(folderOf(path), reason)) return true;
    error = "cannot write " + path + ": " + reason;
    return false;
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
    // An existing folder wins over its extension: a folder named clip.mp4 gets PNG files. A
    // missing shots is made, but a missing shots.v2 is refused for its extension.
    if (fs::is_directory(out, failure) || extension.empty()) {
        target.kind = RecordKind::PngFolder;
        return usableFolder(out, target.madeFolder, error);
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
    if (target.kind == RecordKind::PngFolder) return std::make_unique<PngFolderSink>(target.path, target.madeFolder);
    // A kind other than PngFolder and Mp4 becomes a GIF here, so a new RecordKind needs its own
    // case.
    const VideoFormat format = target.kind == RecordKind::Mp4 ? VideoFormat::Mp4 : VideoFormat::Gif;
    return std::make_unique<FfmpegSink>(target.ffmpegPath, format, framesPerSecond, target.path);
}
