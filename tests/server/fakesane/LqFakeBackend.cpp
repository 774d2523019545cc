// A SANE backend for the server's tests, for what SANE's own test backend
// cannot produce: chosen vendor and model names (so a device can be listed as
// "Lanternquill Pro", with a leading "." or with characters outside ASCII),
// a document feeder that holds a chosen number of pages (and tells through a
// "page-loaded" sensor whether any are left), and nearly white pages.
// Devices come from $SANE_CONFIG_DIR/lqfake.conf, one per line:
// name;vendor;model;feeder pages;picture (picture: "white", "speck" -- white
// with about 1% dark pixels -- or "pattern"); SANE's dll backend lists them as
// "lqfake:<name>" and loads this file from LD_LIBRARY_PATH as
// libsane-lqfake.so.1. Two more fields, ";bytes;status", make every page end
// after that many bytes with "eof" (a frame shorter than announced),
// "jammed" or "io" (a failure in the middle of the page); such a device sends
// at most one line per read, as a slow scanner would.
#include <sane/sane.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Device {
    std::string name, vendor, model;
    int pages = 0;
    std::string picture;
    long long cut = -1;
    SANE_Status cutStatus = SANE_STATUS_EOF;
    SANE_Device sane{};
};

enum Option { kCount, kMode, kDepth, kResolution, kSource, kTlX, kTlY, kBrX, kBrY, kLoaded, kOptions };

// Line-art keeps the depth option active, as some devices do.
const SANE_String_Const kModes[] = {"Lineart", "Gray", "Color", nullptr};
const SANE_String_Const kSources[] = {"Flatbed", "Automatic Document Feeder", nullptr};
const SANE_Word kDepths[] = {2, 1, 8};
const SANE_Range kResolutionRange = {10, 1200, 1};
const SANE_Range kWidthRange = {0, SANE_FIX(215.9), 0};
const SANE_Range kHeightRange = {0, SANE_FIX(279.4), 0};

struct Handle {
    Device* device = nullptr;
    SANE_Option_Descriptor options[kOptions]{};
    std::string mode = "Color";
    std::string source = "Flatbed";
    SANE_Int depth = 8;
    SANE_Int resolution = 100;
    SANE_Fixed tlX = 0, tlY = 0, brX = SANE_FIX(215.9), brY = SANE_FIX(279.4);
    int starts = 0;
    bool scanning = false;
    SANE_Parameters parameters{};
    long long delivered = 0;
    int page = 0;
};

std::vector<std::unique_ptr<Device>> gDevices;
std::vector<const SANE_Device*> gList;

void loadDevices()
{
    gDevices.clear();
    const char* dir = std::getenv("SANE_CONFIG_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/lqfake.conf");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t semi = line.find(';', start);
            fields.push_back(line.substr(start, semi - start));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        if (fields.size() < 5) continue;
        auto d = std::make_unique<Device>();
        d->name = fields[0];
        d->vendor = fields[1];
        d->model = fields[2];
        d->pages = std::atoi(fields[3].c_str());
        d->picture = fields[4];
        if (fields.size() >= 7) {
            d->cut = std::atoll(fields[5].c_str());
            d->cutStatus = fields[6] == "jammed" ? SANE_STATUS_JAMMED
                           : fields[6] == "io"   ? SANE_STATUS_IO_ERROR
                                                 : SANE_STATUS_EOF;
        }
        gDevices.push_back(std::move(d));
    }
    gList.clear();
    for (auto& d : gDevices) {
        d->sane = {d->name.c_str(), d->vendor.c_str(), d->model.c_str(), "flatbed scanner"};
        gList.push_back(&d->sane);
    }
    gList.push_back(nullptr);
}

void describe(Handle& h)
{
    auto& o = h.options;
    o[kCount] = {"",
                 "Number of options",
                 "",
                 SANE_TYPE_INT,
                 SANE_UNIT_NONE,
                 sizeof(SANE_Word),
                 SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_NONE,
                 {}};
    o[kMode] = {"mode",
                "Mode",
                "",
                SANE_TYPE_STRING,
                SANE_UNIT_NONE,
                32,
                SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                SANE_CONSTRAINT_STRING_LIST,
                {}};
    o[kMode].constraint.string_list = kModes;
    o[kDepth] = {"depth",
                 "Depth",
                 "",
                 SANE_TYPE_INT,
                 SANE_UNIT_BIT,
                 sizeof(SANE_Word),
                 SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                 SANE_CONSTRAINT_WORD_LIST,
                 {}};
    o[kDepth].constraint.word_list = kDepths;
    o[kResolution] = {"resolution",
                      "Resolution",
                      "",
                      SANE_TYPE_INT,
                      SANE_UNIT_DPI,
                      sizeof(SANE_Word),
                      SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                      SANE_CONSTRAINT_RANGE,
                      {}};
    o[kResolution].constraint.range = &kResolutionRange;
    o[kSource] = {"source",
                  "Source",
                  "",
                  SANE_TYPE_STRING,
                  SANE_UNIT_NONE,
                  32,
                  SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                  SANE_CONSTRAINT_STRING_LIST,
                  {}};
    o[kSource].constraint.string_list = kSources;
    const char* names[] = {"tl-x", "tl-y", "br-x", "br-y"};
    for (int i = 0; i < 4; ++i) {
        o[kTlX + i] = {names[i],
                       names[i],
                       "",
                       SANE_TYPE_FIXED,
                       SANE_UNIT_MM,
                       sizeof(SANE_Word),
                       SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                       SANE_CONSTRAINT_RANGE,
                       {}};
        o[kTlX + i].constraint.range = (i % 2 == 0) ? &kWidthRange : &kHeightRange;
    }
    o[kLoaded] = {"page-loaded",        "Page loaded",        "", SANE_TYPE_BOOL, SANE_UNIT_NONE, sizeof(SANE_Word),
                  SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_NONE, {}};
}

SANE_Byte pixelByte(const Handle& h, long long x, long long y)
{
    const SANE_Parameters& p = h.parameters;
    const std::string& picture = h.device->picture;
    if (picture == "white") return p.depth == 1 ? 0x00 : 0xFF;
    if (picture == "speck") {
        if (p.depth == 1) return (x + y) % 13 == 0 ? 0x01 : 0x00;  // one dark bit in 104
        const long long pixel = p.format == SANE_FRAME_RGB ? x / 3 : x;
        return (pixel + 7 * y) % 100 == 0 ? 0x00 : 0xFF;
    }
    return static_cast<SANE_Byte>((x + 2 * y + 37 * h.page) & 0xFF);
}

void computeParameters(Handle& h)
{
    const bool color = h.mode == "Color";
    const double width = SANE_UNFIX(h.brX - h.tlX) / 25.4;
    const double height = SANE_UNFIX(h.brY - h.tlY) / 25.4;
    auto& p = h.parameters;
    p.format = color ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.last_frame = SANE_TRUE;
    p.depth = color ? 8 : h.depth;
    p.pixels_per_line = std::max(1, static_cast<int>(width * h.resolution));
    p.lines = std::max(1, static_cast<int>(height * h.resolution));
    p.bytes_per_line = p.depth == 1 ? (p.pixels_per_line + 7) / 8 : p.pixels_per_line * (color ? 3 : 1);
}

SANE_Word clampFixed(SANE_Word v, const SANE_Range* r)
{
    return std::clamp(v, r->min, r->max);
}

}  // namespace

extern "C" {

SANE_Status sane_lqfake_init(SANE_Int* version, SANE_Auth_Callback)
{
    if (version) *version = SANE_VERSION_CODE(1, 0, 0);
    loadDevices();
    return SANE_STATUS_GOOD;
}

void sane_lqfake_exit()
{
    gList.clear();
    gDevices.clear();
}

SANE_Status sane_lqfake_get_devices(const SANE_Device*** list, SANE_Bool)
{
    *list = gList.data();
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_open(SANE_String_Const name, SANE_Handle* handle)
{
    for (auto& d : gDevices) {
        if (name == nullptr || *name == '\0' || d->name == name) {
            auto* h = new Handle;
            h->device = d.get();
            describe(*h);
            *handle = h;
            return SANE_STATUS_GOOD;
        }
    }
    return SANE_STATUS_INVAL;
}

void sane_lqfake_close(SANE_Handle handle)
{
    delete static_cast<Handle*>(handle);
}

const SANE_Option_Descriptor* sane_lqfake_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    if (option < 0 || option >= kOptions) return nullptr;
    return &static_cast<Handle*>(handle)->options[option];
}

SANE_Status sane_lqfake_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                       SANE_Int* info)
{
    auto& h = *static_cast<Handle*>(handle);
    if (info) *info = 0;
    if (option < 0 || option >= kOptions || h.scanning) return SANE_STATUS_INVAL;
    SANE_Fixed* fixed[] = {&h.tlX, &h.tlY, &h.brX, &h.brY};
    if (action == SANE_ACTION_GET_VALUE) {
        switch (option) {
            case kCount: *static_cast<SANE_Word*>(value) = kOptions; break;
            case kMode: std::strcpy(static_cast<char*>(value), h.mode.c_str()); break;
            case kDepth: *static_cast<SANE_Word*>(value) = h.depth; break;
            case kResolution: *static_cast<SANE_Word*>(value) = h.resolution; break;
            case kSource: std::strcpy(static_cast<char*>(value), h.source.c_str()); break;
            case kLoaded: *static_cast<SANE_Word*>(value) = h.starts < h.device->pages ? SANE_TRUE : SANE_FALSE; break;
            default: *static_cast<SANE_Word*>(value) = *fixed[option - kTlX]; break;
        }
        return SANE_STATUS_GOOD;
    }
    if (action != SANE_ACTION_SET_VALUE || option == kCount || option == kLoaded) return SANE_STATUS_INVAL;
    switch (option) {
        case kMode:
        case kSource: {
            const std::string v = static_cast<const char*>(value);
            const SANE_String_Const* list = option == kMode ? kModes : kSources;
            bool known = false;
            for (int i = 0; list[i]; ++i) known = known || v == list[i];
            if (!known) return SANE_STATUS_INVAL;
            (option == kMode ? h.mode : h.source) = v;
            if (info) *info = SANE_INFO_RELOAD_PARAMS;
            break;
        }
        case kDepth: {
            const SANE_Word v = *static_cast<SANE_Word*>(value);
            if (v != 1 && v != 8) return SANE_STATUS_INVAL;
            h.depth = v;
            if (info) *info = SANE_INFO_RELOAD_PARAMS;
            break;
        }
        case kResolution:
            h.resolution = std::clamp(*static_cast<SANE_Word*>(value), kResolutionRange.min, kResolutionRange.max);
            if (info) *info = SANE_INFO_RELOAD_PARAMS;
            break;
        default: {
            const SANE_Word v = *static_cast<SANE_Word*>(value);
            const SANE_Word clamped = clampFixed(v, h.options[option].constraint.range);
            *fixed[option - kTlX] = clamped;
            if (info) *info = SANE_INFO_RELOAD_PARAMS | (clamped != v ? SANE_INFO_INEXACT : 0);
            break;
        }
    }
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_get_parameters(SANE_Handle handle, SANE_Parameters* parameters)
{
    auto& h = *static_cast<Handle*>(handle);
    if (!h.scanning) computeParameters(h);
    *parameters = h.parameters;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_start(SANE_Handle handle)
{
    auto& h = *static_cast<Handle*>(handle);
    if (h.source != "Flatbed") {
        if (h.starts >= h.device->pages) return SANE_STATUS_NO_DOCS;
        ++h.starts;
    }
    computeParameters(h);
    h.scanning = true;
    h.delivered = 0;
    ++h.page;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max, SANE_Int* length)
{
    auto& h = *static_cast<Handle*>(handle);
    *length = 0;
    if (!h.scanning) return SANE_STATUS_CANCELLED;
    const long long lineBytes = h.parameters.bytes_per_line;
    long long total = lineBytes * h.parameters.lines;
    long long most = max;
    if (h.device->cut >= 0) {
        if (h.delivered >= h.device->cut) {
            if (h.device->cutStatus == SANE_STATUS_EOF) h.scanning = false;
            return h.device->cutStatus;
        }
        total = std::min(total, h.device->cut);
        most = std::min(most, lineBytes);
    }
    if (h.delivered >= total) {
        h.scanning = false;
        return SANE_STATUS_EOF;
    }
    const long long n = std::min<long long>(most, total - h.delivered);
    for (long long i = 0; i < n; ++i) {
        const long long at = h.delivered + i;
        const long long x = at % h.parameters.bytes_per_line;
        const long long y = at / h.parameters.bytes_per_line;
        data[i] = pixelByte(h, x, y);
    }
    h.delivered += n;
    *length = static_cast<SANE_Int>(n);
    return SANE_STATUS_GOOD;
}

void sane_lqfake_cancel(SANE_Handle handle)
{
    static_cast<Handle*>(handle)->scanning = false;
}

SANE_Status sane_lqfake_set_io_mode(SANE_Handle, SANE_Bool nonBlocking)
{
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_get_select_fd(SANE_Handle, SANE_Int*)
{
    return SANE_STATUS_UNSUPPORTED;
}

}  // extern "C"
