#include "recording/pngFolderSink.h"

#include <cstdio>

#include "recording/pngFile.h"

std::string PngFolderSink::fileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", index);
    return name;
}

bool PngFolderSink::write(const ofPixels& frame, std::string& error) {
    if (!writePngFile(folder + "/" + fileName(written), frame, error)) return false;
    ++written;
    return true;
}
