#pragma once

#include <cstdint>
#include <string_view>

// Constants of the scan session protocol.
namespace lq::protocol {

inline constexpr std::uint16_t kDefaultSessionPort = 8900;

// Token lines sent after the version exchange: exactly the first selects
// standard mode, anything else command mode (the client sends the second).
inline constexpr std::string_view kStandardToken = "Lanternquill";
inline constexpr std::string_view kCommandToken = "Lanternquill Pro";
// The token line of a job with the job extension (docs/job-extension.md):
// the standard settings follow, then the extension's Block. Sent only to a
// server that answered C_JobOffers.
inline constexpr std::string_view kExtendedToken = "Lanternquill Extended";

// Command codes of command mode.
enum Command : std::int32_t {
    C_OpenDefaultSource = 1,
    C_Acquire = 10,
    C_State = 11,
    C_CloseSource = 13,
    C_SaveDibToTemp = 16,
    C_SendFile = 20,
    C_ScannersList = 21,
    C_OpenSelectedSource = 22,
    C_Params = 23,
    C_Preview = 24,
    // What the server offers of the job extension; a server without it
    // closes the connection on this code as on every unknown one.
    C_JobOffers = 25,
};

// Scan modes of a standard-mode job (the last item of its settings block).
enum ScanMode : std::int32_t {
    kModeOneImage = 0,         // one image, one file
    kModePageByPage = 1,       // one multipage file, each page asked for with "y"
    kModeFeederFiles = 2,      // the document feeder, one file per image
    kModeFeederMultipage = 3,  // the document feeder, one multipage file
};

// Pixel types of the settings block and the parameter block (TWAIN codes).
enum PixelType : std::int32_t {
    kPixelBlackWhite = 0,
    kPixelGray = 1,
    kPixelColor = 2,
};

// The server's verdict on the client's version block, the Integer answer
// of the version exchange. Advice only: neither side ends the session
// because of it. A client takes whatever number comes; one not named here
// has no meaning.
enum class VersionVerdict : std::int32_t {
    Same = 0,           // the client's version is the server's
    ClientOlder = 1,    // the client is older than the server
    ServerOlder = 2,    // the server is older than the client
    NoComparison = -1,  // a version block the server cannot compare
};

// The paper size code (TWAIN) of A4; 0 is none.
inline constexpr std::int32_t kPaperA4 = 1;

// Ends a command-mode session (only after at least one other command).
inline constexpr std::int32_t kEndOfSession = 999;

// Open result of a standard-mode job or a preview whose scanner opened, and
// of C_OpenDefaultSource and C_OpenSelectedSource when it opened.
inline constexpr std::int32_t kOpened = 1;

// Open result of a standard-mode job or a preview whose scanner did not open.
inline constexpr std::int32_t kOpenFailed = -10;

// Open result of C_OpenDefaultSource and C_OpenSelectedSource when the
// scanner did not open (the server then closes the connection).
inline constexpr std::int32_t kNotOpened = 0;

// Open result of an extended job whose document steps the server cannot
// do (a language that is not installed): a Line with the reason follows,
// then the server closes the connection.
inline constexpr std::int32_t kStepsRefused = -11;

// Sent in feeder mode 3 after the last page number.
inline constexpr std::int32_t kEndOfPages = 65535;

// Reply line to a page request of mode 1 that added a page, and the one sent
// when the page gave no image.
inline constexpr std::string_view kHavePage = "havepage";
inline constexpr std::string_view kNoPage = "nopage";

// Terminator line after the scanner names of C_ScannersList.
inline constexpr std::string_view kListTerminator = ".";

// The name the server writes into its log for a command code; empty for an
// unknown code.
constexpr std::string_view commandName(std::int32_t code)
{
    switch (code) {
        case C_OpenDefaultSource: return "C_OpenDefaultSource";
        case C_Acquire: return "C_Acquire";
        case C_State: return "C_State";
        case C_CloseSource: return "C_CloseSource";
        case C_SaveDibToTemp: return "C_SaveDibToTemp";
        case C_SendFile: return "C_SendFile";
        case C_ScannersList: return "C_ScannersList";
        case C_OpenSelectedSource: return "C_OpenSelectedSource";
        case C_Params: return "C_Params";
        case C_Preview: return "C_Preview";
        case C_JobOffers: return "C_JobOffers";
        default: return {};
    }
}

}  // namespace lq::protocol
