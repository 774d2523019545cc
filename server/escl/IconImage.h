#pragma once

#include <string>

namespace lq {

// The scanner icon that eSCL clients and the web page show: a small PNG
// drawn here, so the program carries no image file.
class IconImage {
public:
    static constexpr int kSize = 128;
    // The PNG file's bytes (made once).
    static const std::string& Png();
};

}  // namespace lq
