/*
 * Builds UUID strings: a stable one for each machine and scanner name, and a random one for jobs.
 * The stable one comes from a SHA-1 digest taken through OpenSSL's EVP interface. Both kinds pass
 * through Text, which stamps the version and variant bits into 16 bytes and writes them as grouped
 * lower-case hex. MachineIdentity supplies the machine part from the machine-id files, or else
 * from the host name.
 */
#include "server/escl/ScannerUuid.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <random>

#include <openssl/evp.h>

#include "common/AsciiText.h"

namespace lq {

namespace {

// This program's own namespace for name-based scanner UUIDs.
constexpr std::array<std::uint8_t, 16> kNamespace = {0x6b, 0x3e, 0x0f, 0x52, 0x9a, 0x4d, 0x4c, 0x1e,
                                                     0x8f, 0x27, 0x51, 0xc0, 0x3d, 0x94, 0xa8, 0x16};

}  // namespace

std::string ScannerUuid::Make(std::string_view machine, std::string_view listedName)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The newline between machine and name keeps their boundary in the digest, so "ab" with "c"
    // hashes differently from "a" with "bc".
    const bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, kNamespace.data(), kNamespace.size()) == 1 &&
                    EVP_DigestUpdate(context, machine.data(), machine.size()) == 1 &&
                    EVP_DigestUpdate(context, "\n", 1) == 1 &&
                    EVP_DigestUpdate(context, listedName.data(), listedName.size()) == 1 &&
                    EVP_DigestFinal_ex(context, digest.data(), &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok) digest.fill(0);
    // SHA-1 gives 20 bytes, and Text reads only the first 16.
    return Text(digest.data(), 5);
}

std::string ScannerUuid::Random()
{
    std::random_device random;
    std::uniform_int_distribution<int> byte(0, 255);
    unsigned char bytes[16];
    // Each of the 16 bytes is drawn from random_device, from 0 to 255.
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(random));
    return Text(bytes, 4);
}

std::string ScannerUuid::Text(unsigned char bytes[16], int version)
{
    // The version goes in the high nibble of byte 6: 0xa7 with version 5 becomes 0x57.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | (version << 4));
    // The variant bits 10 go at the top of byte 8: 0xff becomes 0xbf.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

std::string ScannerUuid::MachineIdentity()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        // A missing file, or one whose first line is blank, falls through to the next path.
        if (file && std::getline(file, id) && !TrimBlanks(id).empty()) return std::string(TrimBlanks(id));
    }
    char host[256] = {};
    // The name is read into one byte less than the zeroed buffer, so it stays terminated even when
    // it is cut short.
    if (::gethostname(host, sizeof host - 1) == 0) return host;
    return "localhost";
}

}  // namespace lq
