/*
 * Checks an MP4 or GIF by its structure, without decoding a picture, and returns what is wrong in
 * words, or an empty string. mp4Problem steps over the top-level boxes in the file, loads only the
 * moov payload into memory and gives it to trackProblem, which follows the nested boxes down to
 * the frame count and the chunk offsets. gifProblem goes through the file block by block and
 * counts images up to the trailer.
 */
#include "recording/videoCheck.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

uint64_t bigEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Offsets count from the start of the file when topBoxAt fills the box, but from the start of the
// moov payload when childBox does.
struct Box {
    std::string type;
    uint64_t start = 0;    // of the header
    uint64_t payload = 0;  // first byte after the header
    uint64_t end = 0;      // one past the last byte
};

// The box whose header starts at offset in data[0, limit); false when it does not fit.
bool boxAt(const unsigned char* data, uint64_t offset, uint64_t limit, Box& box) {
    if (limit - offset < 8) return false;
    uint64_t size = bigEndian(data + offset, 4);
    box.type.assign(reinterpret_cast<const char*>(data + offset + 4), 4);
    box.start = offset;
    box.payload = offset + 8;
    // Size 1 means that the real size is in the 8 bytes after the type; size 0 means that the box
    // reaches to the end of what encloses it.
    if (size == 1) {
        if (limit - offset < 16) return false;
        size = bigEndian(data + offset + 8, 8);
        box.payload = offset + 16;
    } else if (size == 0) {
        size = limit - offset;
    }
    // A size smaller than the header could keep the caller's loop from advancing. Comparing with
    // the space left avoids computing offset + size first, which a 64-bit size could overflow.
    if (size < box.payload - offset || size > limit - offset) return false;
    box.end = offset + size;
    return true;
}

// The first child of type in the payload [begin, end) of data, or false.
bool childBox(const Bytes& data, uint64_t begin, uint64_t end, const std::string& type, Box& found) {
    // found doubles as the cursor, so its contents mean nothing after a false answer.
    for (uint64_t offset = begin; offset < end; offset = found.end) {
        if (!boxAt(data.data(), offset, end, found)) return false;
        if (found.type == type) return true;
    }
    return false;
}

bool readAt(std::ifstream& file, uint64_t offset, unsigned char* into, uint64_t count) {
    // An earlier read that hit the end leaves flags that would make later reads fail.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count)));
}

// The top-level box at offset, its header read from the file of fileSize bytes; false
// when the box runs past the end of the file.
bool topBoxAt(std::ifstream& file, uint64_t offset, uint64_t fileSize, Box& box) {
    unsigned char header[16] = {};
    const uint64_t available = std::min<uint64_t>(sizeof header, fileSize - offset);
    if (available < 8 || !readAt(file, offset, header, available)) return false;
    uint64_t size = bigEndian(header, 4);
    uint64_t headerSize = 8;
    if (size == 1) {
        if (available < 16) return false;
        size = bigEndian(header + 8, 8);
        headerSize = 16;
    } else if (size == 0) {
        size = fileSize - offset;
    }
    if (size < headerSize || size > fileSize - offset) return false;
    box.type.assign(reinterpret_cast<const char*>(header + 4), 4);
    box.start = offset;
    box.payload = offset + headerSize;
    box.end = offset + size;
    return true;
}

std::string trackProblem(const Bytes& moov, uint64_t fileSize, int frames) {
    Box trak, mdia, minf, stbl, stsz, chunks;
    // The stsz payload starts with version and flags, a sample size and the sample count, 4 bytes
    // each: hence at least 12 bytes, and the count at + 8. Only the first trak is examined.
    if (!childBox(moov, 0, moov.size(), "trak", trak) || !childBox(moov, trak.payload, trak.end, "mdia", mdia) ||
        !childBox(moov, mdia.payload, mdia.end, "minf", minf) ||
        !childBox(moov, minf.payload, minf.end, "stbl", stbl) ||
        !childBox(moov, stbl.payload, stbl.end, "stsz", stsz) || stsz.end - stsz.payload < 12) {
        return "its index has no video track";
    }
    const uint64_t samples = bigEndian(moov.data() + stsz.payload + 8, 4);
    if (samples != static_cast<uint64_t>(frames)) {
        return "its index holds " + std::to_string(samples) + " frames of " + std::to_string(frames);
    }
    const bool wide = childBox(moov, stbl.payload, stbl.end, "co64", chunks);
    if (!wide && !childBox(moov, stbl.payload, stbl.end, "stco", chunks)) return "its index has no chunk offsets";
    const int width = wide ? 8 : 4;
    if (chunks.end - chunks.payload < 8) return "its chunk offsets are cut short";
    const uint64_t count = bigEndian(moov.data() + chunks.payload + 4, 4);
    // Keeps the loop below inside moov: a stco payload of 20 bytes has room for (20 - 8) / 4 = 3
    // offsets.
    if ((chunks.end - chunks.payload - 8) / width < count) return "its chunk offsets are cut short";
    for (uint64_t i = 0; i < count; ++i) {
        // Chunk offsets count from the start of the file, so they are held against fileSize and
        // not against the size of moov.
        if (bigEndian(moov.data() + chunks.payload + 8 + i * width, width) >= fileSize) {
            return "its index points past the end of the file";
        }
    }
    return "";
}

}  // namespace

std::string mp4Problem(const std::string& path, int frames) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return "it cannot be read";
    const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
    bool ftyp = false;
    bool mdat = false;
    Bytes moov;
    bool haveMoov = false;
    for (uint64_t offset = 0; offset < fileSize;) {
        Box box;
        if (!topBoxAt(file, offset, fileSize, box)) return "the file ends inside a box";
        // Because of this rule, ftyp is still false after the loop only if the loop never ran,
        // which is why the message there speaks of an empty file.
        if (offset == 0 && box.type != "ftyp") return "it does not start with an ftyp box";
        ftyp = ftyp || box.type == "ftyp";
        mdat = mdat || box.type == "mdat";
        if (box.type == "moov") {
            // topBoxAt has already held box.end to the file size, so this asks for no more memory
            // than the file is long.
            moov.resize(box.end - box.payload);
            if (!readAt(file, box.payload, moov.data(), moov.size())) return "its index cannot be read";
            haveMoov = true;
        }
        offset = box.end;
    }
    if (!ftyp) return "it is empty";
    if (!haveMoov) return "it has no index (moov box)";
    if (!mdat) return "it has no frame data (mdat box)";
    return trackProblem(moov, fileSize, frames);
}

std::string gifProblem(const std::string& path, int frames) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[13];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::string(reinterpret_cast<char*>(header), 6) != "GIF89a") {
        return "it has no GIF header";
    }
    const auto colourTableBytes = [](unsigned char packed) {
        // The top bit tells whether there is a table and the low three bits give its size: 0xF7
        // gives 3 << 8 = 768 bytes, which is 256 colours of 3 bytes.
        return (packed & 0x80) ? std::streamoff{3} << ((packed & 7) + 1) : std::streamoff{0};
    };
    // Sub-blocks are a length byte and that many bytes, ended by a length of 0. A seek past the
    // end does not fail by itself; the next get() then returns end of file, which is negative, and
    // the answer is false.
    const auto skipSubBlocks = [&file]() {
        int length = 0;
        while ((length = file.get()) > 0) file.seekg(length, std::ios::cur);
        return length == 0 && static_cast<bool>(file);
    };
    file.seekg(colourTableBytes(header[10]), std::ios::cur);
    int images = 0;
    while (file) {
        const int block = file.get();
        if (block == 0x3B) {
            if (file.peek() != std::char_traits<char>::eof()) return "bytes follow its trailer";
            if (images != frames) {
                return "it holds " + std::to_string(images) + " frames of " + std::to_string(frames);
            }
            return "";
        }
        if (block == 0x21) {
            file.get();  // the extension's label
            if (!skipSubBlocks()) break;
        } else if (block == 0x2C) {
            unsigned char descriptor[9];
            if (!file.read(reinterpret_cast<char*>(descriptor), sizeof descriptor)) break;
            file.seekg(colourTableBytes(descriptor[8]) + 1, std::ios::cur);  // and the LZW code size
            if (!skipSubBlocks()) break;
            // Counted only after its data has ended with a zero length, so an image cut short is
            // not included.
            ++images;
        } else {
            break;
        }
    }
    return "the file ends before its trailer";
}
