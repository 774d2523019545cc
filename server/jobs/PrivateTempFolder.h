#pragma once

#include <string>

#include "common/UniqueFd.h"
#include "server/imagefiles/FileFolder.h"

namespace lq {

// The server's own folder for its fixed file names (temp.bmp, temp.<format>,
// ...): created with mode 0700 under TEMP, so no other user can plant or read
// those files, and removed with everything in it when the server ends. It is
// held by descriptor, and every file in it is reached through files(), so a
// folder that was removed (tmp cleaners age idle folders) or replaced under
// its name (by a symbolic link, say) is never written, read or emptied
// through its old path.
class PrivateTempFolder {
public:
    // Creates the folder; throws std::system_error when it cannot.
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::string& path() const { return path_; }

    // File operations by name inside the folder.
    const FileFolder& files() const { return files_; }
    int descriptor() const { return fd_.get(); }

    // True when the folder is still the one made: not removed, still found
    // under its name, owned by this process's user with mode 0700.
    bool Intact() const;

    // Makes a fresh folder when this one is not intact, and says why in
    // `why`; false (with `why` empty) when nothing had to change. Throws
    // std::system_error when no fresh folder can be made.
    bool Renew(std::string& why);
    // Renew, with a line in the service log when a fresh folder was made or
    // none could be. Called by whoever is about to use the folder, while it
    // holds the scanners, so no other user renews it meanwhile.
    void RenewLogged();

    // Removes every file inside the folder (the folder stays).
    void clear() const noexcept;

private:
    void create();

    std::string path_;
    UniqueFd fd_;
    FileFolder files_;
};

}  // namespace lq
