#include "server/scanner/PaperSizes.h"

namespace lq {

namespace {

struct Paper {
    int code;
    double width;
    double height;
};

constexpr Paper kPapers[] = {
    {1, 210.0, 297.0},    // A4
    {2, 182.0, 257.0},    // JIS B5
    {3, 215.9, 279.4},    // US Letter
    {4, 215.9, 355.6},    // US Legal
    {5, 148.0, 210.0},    // A5
    {6, 250.0, 353.0},    // ISO B4
    {7, 125.0, 176.0},    // ISO B6
    {9, 279.4, 431.8},    // US Ledger
    {10, 184.15, 266.7},  // US Executive
    {11, 297.0, 420.0},   // A3
    {12, 353.0, 500.0},   // ISO B3
    {13, 105.0, 148.0},   // A6
    {14, 229.0, 324.0},   // C4
    {15, 162.0, 229.0},   // C5
    {16, 114.0, 162.0},   // C6
};

}  // namespace

bool PaperSizes::Find(int code, double& widthMm, double& heightMm)
{
    for (const Paper& paper : kPapers) {
        if (paper.code == code) {
            widthMm = paper.width;
            heightMm = paper.height;
            return true;
        }
    }
    return false;
}

}  // namespace lq
