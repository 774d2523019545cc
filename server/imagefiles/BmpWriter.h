#pragma once

#include <cstdio>
#include <string>

namespace lq {

class ScannerImage;

// Writes a page as a Windows bitmap: 1-bit and 8-bit with a gray palette,
// 24-bit BGR, rows bottom-up, the resolution in pixels per metre. A page still
// being scanned is written while it comes, which needs a file that can seek.
class BmpWriter {
public:
    static bool Write(const ScannerImage& image, FILE* file, std::string& failure);
};

}  // namespace lq
