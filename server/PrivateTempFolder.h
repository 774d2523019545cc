#pragma once

#include <string>
#include <string_view>

namespace lq {

// The server's own folder for its fixed file names (temp.bmp, temp.<format>,
// ...): created with mode 0700 under TEMP when the server starts, so no other
// user can plant or read those files, and removed with everything in it when
// the server ends.
class PrivateTempFolder {
public:
    // Creates the folder; throws std::system_error when it cannot.
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::string& path() const { return path_; }

    // The path of a file of that name inside the folder.
    std::string file(std::string_view name) const;

    // Removes every file inside the folder (the folder stays).
    void clear() const noexcept;

private:
    std::string path_;
};

}  // namespace lq
