#pragma once

#include <string>
#include <string_view>

namespace lq {

// The identity a shared scanner keeps for eSCL clients: a name-based UUID
// (version 5) of this computer's machine id and the scanner's listed name, so
// that it stays the same across restarts and USB ports, and differs between
// two servers that share the same model.
class ScannerUuid {
public:
    // "xxxxxxxx-xxxx-5xxx-yxxx-xxxxxxxxxxxx" in lower case.
    static std::string Make(std::string_view machine, std::string_view listedName);
    // A random UUID (version 4), as jobs are named.
    static std::string Random();
    // /etc/machine-id (or D-Bus's copy), else the host name.
    static std::string MachineIdentity();

private:
    // The 16 bytes with version and variant set, as text.
    static std::string Text(unsigned char bytes[16], int version);
};

}  // namespace lq
