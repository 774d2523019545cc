#pragma once

namespace lq {

// Where the pixels of this process's Leptonica images come from (its own
// pages and the copies the document steps and Tesseract make of them):
// images of 2 MiB and more start on a large-page boundary and are marked for
// large pages before anything touches them, so a fresh page image costs a
// few page faults instead of one for every 4 KiB; on a virtual machine the
// faults alone took as long as reading the page. Smaller ones come from
// malloc as before. Leptonica frees both with free(). Call once at start.
void UseLargePagesForImages();

}  // namespace lq
