#pragma once

namespace lq {

class ScanSession;

// The image commands of a command-mode session. Each reads its arguments
// from the session's connection and writes its replies there.
class ImageCommands {
public:
    // C_Preview: a 100 dpi colour scan of the full area, sent at once.
    static void PreviewCommand(ScanSession& session);
    // C_Acquire: one image, cut to the region of the last C_Params and held.
    static void AcquireCommand(ScanSession& session);
    // C_SaveDibToTemp: stores the held image, compressed when asked.
    static void SaveImageCommand(ScanSession& session);
    // C_SendFile: the stored file, streamed from disk, then deleted.
    static void SendFileCommand(ScanSession& session);
};

}  // namespace lq
