#pragma once

namespace lq {

// Sizes of the common TWAIN paper codes (1 = A4, 3 = US Letter, ...).
class PaperSizes {
public:
    // Width and height in millimetres; false for codes not known here (0,
    // the whole area, is the caller's business).
    static bool Find(int code, double& widthMm, double& heightMm);
};

}  // namespace lq
