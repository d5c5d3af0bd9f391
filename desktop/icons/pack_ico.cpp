// Packs PNG images into one .ico file (PNG-compressed entries, as every
// current icon reader accepts), so the page icon needs no image tool at build.
//   qelvo-pack-ico OUT.ico IN.png...
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Png {
    Bytes data;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Needs at + 3 to be inside the bytes; the 24-byte minimum in readPng covers both calls. Each byte
// is widened before its shift because a plain int would overflow for a top byte of 0x80 or more.
// The bytes 00 00 01 00 give 256.
std::uint32_t readBigEndian32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

Png readPng(const std::string& path) {
    // A file that cannot be opened yields no bytes, so it fails the size test below and is
    // reported as not a PNG.
    std::ifstream in(path, std::ios::binary);
    Png png;
    png.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature, then the IHDR chunk whose first fields are width and height.
    if (png.data.size() < 24 || !std::equal(signature, signature + 8, png.data.begin()) ||
        std::string(png.data.begin() + 12, png.data.begin() + 16) != "IHDR")
        throw std::runtime_error(path + ": not a PNG image");
    png.width = readBigEndian32(png.data, 16);
    png.height = readBigEndian32(png.data, 20);
    // The icon directory has one byte per side, where 0 means 256, so a real 0 or anything above
    // 256 could not be written there.
    if (png.width == 0 || png.height == 0 || png.width > 256 || png.height > 256)
        throw std::runtime_error(path + ": an icon image must be 1 to 256 px on each side");
    return png;
}

// Lowest byte first, and bits above the given size are dropped: 300 in two bytes becomes 2c 01.
void putLittleEndian(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back((value >> (8 * i)) & 0xff);
}

// Writes the header, one 16-byte entry per image, then the image data in the same order; the
// offsets hold only while both loops keep that order.
Bytes packIco(const std::vector<Png>& images) {
    Bytes out;
    putLittleEndian(out, 0, 2);  // reserved
    putLittleEndian(out, 1, 2);  // type: icon
    putLittleEndian(out, std::uint32_t(images.size()), 2);
    // The data starts after the 6-byte header and the entries. With two images the first is at 38,
    // and if it has 1000 bytes the second is at 1038.
    std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
    for (const Png& png : images) {
        out.push_back(png.width == 256 ? 0 : png.width);  // 0 stands for 256
        out.push_back(png.height == 256 ? 0 : png.height);
        out.push_back(0);             // no palette
        out.push_back(0);             // reserved
        putLittleEndian(out, 1, 2);   // colour planes
        putLittleEndian(out, 32, 2);  // bits per pixel
        putLittleEndian(out, std::uint32_t(png.data.size()), 4);
        putLittleEndian(out, offset, 4);
        offset += std::uint32_t(png.data.size());
    }
    for (const Png& png : images) out.insert(out.end(), png.data.begin(), png.data.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: qelvo-pack-ico OUT.ico IN.png...\n";
        return 2;
    }
    try {
        std::vector<Png> images;
        // Every input is read and checked before the output is opened, so a bad image leaves an
        // existing icon file untouched.
        for (int i = 2; i < argc; ++i) images.push_back(readPng(argv[i]));
        Bytes ico = packIco(images);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(ico.data()), std::streamsize(ico.size()));
        // A failed open also leaves the stream in a failed state, so this test reports it too.
        if (!out) throw std::runtime_error(std::string(argv[1]) + ": cannot write");
    } catch (const std::exception& error) {
        std::cerr << "qelvo-pack-ico: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
