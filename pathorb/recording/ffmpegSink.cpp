/*
 * Feeds raw frames through a pipe to a child ffmpeg process and moves its result into place once
 * it checks out. The first write() starts the child with that frame's size, and later writes send
 * their bytes down the same pipe. finish() closes the pipe, waits for the child, checks the
 * partial file against the count of frames sent and renames it. The state is carried by `child`:
 * -1 until a fork succeeds, positive while the encoder is to be waited for, 0 once it has been
 * reaped.
 */
#include "recording/ffmpegSink.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "recording/videoCheck.h"
#include "recording/wholeFile.h"

namespace {

// Seventeen significant digits bring a double back exactly; the stream's default of six would pass
// 24000/1001 on as 23.976.
std::string number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// A pipe may take only part of a large frame, so the loop goes on from the first byte not yet
// taken. A signal that interrupts the call is no failure; any other error ends the loop with errno
// still set.
bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A broken pipe (the encoder gave up) must show as a failed write, not end the program.
void ignoreBrokenPipeOnThisThread() {
    // The signal from a failed pipe write goes to the writing thread, so blocking it here is
    // enough as long as the same thread writes the frames. write() then returns EPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

}  // namespace

std::vector<std::string> ffmpegArguments(VideoFormat format, int width, int height, double framesPerSecond,
                                         const std::string& outputPath) {
    // ffmpeg applies options to the file named after them: those up to pipe:0 describe the
    // headerless input, which cannot tell its own size, rate or pixel format. -y lets it overwrite
    // a leftover file without asking.
    std::vector<std::string> arguments = {"-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-y",
                                          "-f",
                                          "rawvideo",
                                          "-pixel_format",
                                          "rgb24",
                                          "-video_size",
                                          std::to_string(width) + "x" + std::to_string(height),
                                          "-framerate",
                                          number(framesPerSecond),
                                          "-i",
                                          "pipe:0"};
    // A 641x479 recording becomes a 642x480 MP4. Both branches name the container with -f, so the
    // output path's ending does not decide it.
    if (format == VideoFormat::Mp4) {
        // H.264 in 4:2:0 needs even sides: an odd one gets a black row or column.
        arguments.insert(arguments.end(),
                         {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "veryfast", "-crf",
                          "18", "-pix_fmt", "yuv420p", "-threads", "2", "-movflags", "+faststart", "-f", "mp4"});
    } else {
        // A palette for each frame from that frame alone: nothing waits for later frames.
        arguments.insert(arguments.end(), {"-filter_complex",
                                           "split[frames][copy];[copy]palettegen=stats_mode=single[palette];"
                                           "[frames][palette]paletteuse=new=1",
                                           "-loop", "0", "-f", "gif"});
    }
    arguments.insert(arguments.end(),
                     {"-map_metadata", "-1", "-fflags", "+bitexact", "-flags", "+bitexact", outputPath});
    return arguments;
}

std::string findFfmpeg() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry, as between the colons of "/a::/b", means the working directory.
        const std::string candidate = (folder.empty() ? "." : folder) + "/ffmpeg";
        struct stat info {};
        // The regular-file test matters because a directory named ffmpeg can pass the X_OK check
        // too.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

FfmpegSink::FfmpegSink(std::string ffmpegPath, VideoFormat format, double framesPerSecond, std::string outputPath)
    : ffmpegPath(std::move(ffmpegPath)),
      format(format),
      framesPerSecond(framesPerSecond),
      outputPath(std::move(outputPath)),
      partialPath(partialPathFor(this->outputPath)) {}

FfmpegSink::~FfmpegSink() {
    // Neither finished nor discarded: the output is not known to be whole.
    if (child > 0) discard();
}

bool FfmpegSink::start(int frameWidth, int frameHeight, std::string& error) {
    ignoreBrokenPipeOnThisThread();
    width = frameWidth;
    height = frameHeight;
    std::vector<std::string> arguments = ffmpegArguments(format, width, height, framesPerSecond, partialPath);
    arguments.insert(arguments.begin(), ffmpegPath);
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, which must not change from here to the exec.
    // Building it before the fork also spares the child any allocation.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps the pipe's write end out of ffmpeg. If ffmpeg held a copy, it would
    // never see the end of its input and waitForEncoder() would hang.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[0], STDIN_FILENO);
        // Only standard output is silenced; standard error stays open for the messages that the
        // error texts refer to.
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    if (child < 0) {
        ::close(pipeEnds[1]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    pipeToChild = pipeEnds[1];
    return true;
}

bool FfmpegSink::write(const ofPixels& frame, std::string& error) {
    if (child < 0 && !start(frame.width, frame.height, error)) return false;
    if (frame.width != width || frame.height != height) {
        error = "frames of a video must all have one size";
        return false;
    }
    // A failed write usually means the encoder has exited, so its exit status is collected first;
    // the general message serves when that status was 0.
    if (!writeAll(pipeToChild, frame.rgb.data(), frame.rgb.size())) {
        waitForEncoder(error);
        if (error.empty()) error = "ffmpeg stopped reading frames";
        return false;
    }
    ++framesWritten;
    return true;
}

bool FfmpegSink::finish(std::string& error) {
    if (child < 0) {
        error = "no frames to encode";
        return false;
    }
    if (!waitForEncoder(error)) {
        ::unlink(partialPath.c_str());
        return false;
    }
    const std::string problem = outputProblem();
    if (!problem.empty()) {
        error = "ffmpeg could not write " + outputPath + " (see its message above): " + problem;
        ::unlink(partialPath.c_str());
        return false;
    }
    return replaceWith(partialPath, outputPath, error);
}

void FfmpegSink::discard() {
    std::string ignored;
    // Waiting before the unlink keeps a running encoder from still writing to the file. After a
    // failed write the child is already reaped and only the unlink is left.
    if (child > 0) waitForEncoder(ignored);
    ::unlink(partialPath.c_str());
}

std::string FfmpegSink::outputProblem() const {
    return format == VideoFormat::Mp4 ? mp4Problem(partialPath, framesWritten) : gifProblem(partialPath, framesWritten);
}

bool FfmpegSink::waitForEncoder(std::string& error) {
    // The pipe must be closed before the wait: end of input is what makes ffmpeg finish.
    if (pipeToChild >= 0) {
        ::close(pipeToChild);
        pipeToChild = -1;
    }
    if (child <= 0) return error.empty();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgetting the process id keeps a later call from waiting for it again.
    child = 0;
    // Death by a signal fails here, as does the 127 of a child that could not run ffmpeg.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = "ffmpeg could not write " + outputPath + " (see its message above)";
    return false;
}
