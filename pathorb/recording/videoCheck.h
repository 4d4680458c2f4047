#pragma once

#include <string>

// Whether a file ffmpeg wrote is whole, read from the file itself: ffmpeg can exit with
// status 0 after a write failed (a full disk while it writes the MP4's index, or moves
// it to the front), leaving a file no player opens. Each returns "" for a whole file
// holding `frames` frames, or what is wrong with it.

// An MP4: top-level boxes that exactly cover the file, among them ftyp, mdat and moov;
// the video track's sample count is frames and its chunks start inside the file.
std::string mp4Problem(const std::string& path, int frames);

// A GIF: the header, then blocks up to the trailer, which is the file's last byte, with
// frames images among them.
std::string gifProblem(const std::string& path, int frames);
