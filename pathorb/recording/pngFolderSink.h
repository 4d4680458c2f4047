#pragma once

#include <string>

#include "recording/frameSink.h"

// Frames as PNG files in a folder that exists: frame-000000.png, frame-000001.png, ...
// in the order they are written.
class PngFolderSink : public FrameSink {
public:
    explicit PngFolderSink(std::string folder) : folder(std::move(folder)) {}
    bool write(const ofPixels& frame, std::string& error) override;
    bool finish(std::string&) override { return true; }

    // The name of the file frame number index goes to.
    static std::string fileName(int index);

private:
    std::string folder;
    int written = 0;
};
