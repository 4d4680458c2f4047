/*
 * Writes pictures as PNG files through libpng and recognises such files later. writePngFile opens
 * the file and leaves the content to encode, which puts a text mark ahead of the picture data;
 * isProgramPng walks a file's chunks in search of that mark and gives up at the picture data. Both
 * use the same two mark constants, so changing either makes files written earlier count as
 * foreign.
 */
#include "pngFile.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr char kMarkKeyword[] = "Software";
constexpr char kMarkText[] = "pathorb";
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};

// libpng reports errors by longjmp; this is the one function that may be jumped out of,
// and it owns nothing that needs destroying on the way.
bool encode(std::FILE* file, const ofPixels& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error in a libpng call below comes back here as a second, non-zero return of setjmp, so
    // this one place frees the structs for them all.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Recordings are many frames: speed matters more than the last bytes of size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text mark{};
    mark.compression = PNG_TEXT_COMPRESSION_NONE;
    mark.key = const_cast<char*>(kMarkKeyword);
    mark.text = const_cast<char*>(kMarkText);
    // Has to come before png_write_info, which writes the mark ahead of IDAT, where isProgramPng
    // looks for it.
    png_set_text(png, info, &mark, 1);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int row = 0; row < picture.height; ++row) {
        png_write_row(png, picture.rgb.data() + static_cast<size_t>(row) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

uint32_t bigEndian(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

bool writePngFile(const std::string& path, const ofPixels& picture, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // FileCloser drops the result of fclose, so the flush is what brings a full disk to light. A
    // failure leaves the partial file in place for the caller to remove.
    if (!encode(file.get(), picture) || std::fflush(file.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool isProgramPng(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::ifstream file(path, std::ios::binary);
    unsigned char signature[8];
    if (!file.read(reinterpret_cast<char*>(signature), sizeof signature) ||
        std::memcmp(signature, kPngSignature, sizeof signature) != 0) {
        return false;
    }
    // The mark comes before the picture data: chunks up to the first IDAT.
    const std::string mark = std::string(kMarkKeyword) + '\0' + kMarkText;
    unsigned char header[8];
    while (file.read(reinterpret_cast<char*>(header), sizeof header)) {
        const uint32_t length = bigEndian(header);
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "IDAT" || type == "IEND") return false;
        // The mark is 16 bytes: "Software" (8), a zero byte and "pathorb" (7). Only a chunk of
        // that length is read, so a huge length field allocates nothing.
        if (type == "tEXt" && length == mark.size()) {
            std::string text(length, '\0');
            if (!file.read(text.data(), length)) return false;
            if (text == mark) return true;
            file.seekg(4, std::ios::cur);
        } else {
            // Skips the data and the 4-byte CRC, 17 bytes for an IHDR of 13. The cast comes before
            // the sum because length + 4 could wrap in 32 bits.
            file.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);
        }
    }
    return false;
}
