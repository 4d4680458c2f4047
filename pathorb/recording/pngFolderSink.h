#pragma once

#include <string>

#include "recording/frameSink.h"

// Frames as PNG files in a folder that exists: frame-000000.png, frame-000001.png, ...
// in the order they are written. A folder reused for another recording holds this
// recording's frames only: before its first frame the sink removes the files named as
// frames are (and no other file). A failed recording removes the frames it wrote, and
// the folder too when the recording made it and nothing else is in it.
class PngFolderSink : public FrameSink {
public:
    PngFolderSink(std::string folder, bool madeFolder) : folder(std::move(folder)), madeFolder(madeFolder) {}
    bool write(const ofPixels& frame, std::string& error) override;
    bool finish(std::string&) override { return true; }
    void discard() override;

    // The name of the file frame number index goes to.
    static std::string fileName(int index);
    // Whether name is one fileName() gives.
    static bool isFrameName(const std::string& name);

private:
    bool removeOldFrames(std::string& error);

    std::string folder;
    bool madeFolder;
    bool cleared = false;
    int written = 0;
};
