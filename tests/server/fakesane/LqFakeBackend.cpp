// A SANE backend for the server's tests, for what SANE's own test backend
// cannot produce: chosen vendor and model names (so a device can be listed as
// "Lanternquill Pro", with a leading "." or with characters outside ASCII),
// a document feeder that holds a chosen number of pages (and tells through a
// "page-loaded" sensor whether any are left), nearly white pages, and the
// option sets of real backends (the device zoo).
//
// Devices come from $SANE_CONFIG_DIR/lqfake.conf, one per line:
// name;vendor;model;feeder pages;picture (picture: "white", "speck" -- white
// with about 1% dark pixels -- "pattern", or "file:PATH", every page the
// binary PGM or PPM file PATH, whose "%d" stands for the page's number from
// the opening on, at the file's own size whatever the area and resolution, as
// SANE's pnm backend scans); SANE's dll backend lists them as
// "lqfake:<name>" and loads this file from LD_LIBRARY_PATH as
// libsane-lqfake.so.1. Two more fields, ";bytes;status", make every page end
// after that many bytes with "eof" (a frame shorter than announced),
// "jammed" or "io" (a failure in the middle of the page); such a device sends
// at most one line per read, as a slow scanner would. A field
// "profile=NAME" gives the device the options of that profile in zoo.conf
// (beside this file) instead of the built-in set; empty vendor and model
// fields then take the profile's. Every opening is counted as one line
// (the device's name) in $SANE_CONFIG_DIR/lqfake-opens.log.
#include <sane/sane.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The options of the built-in set, in the profile language of zoo.conf.
const char* const kBuiltIn = R"(
option mode string - Color list Lineart|Gray|Color
option depth int bit 8 words 1|8
option resolution int dpi 100 range 10:1200:1
option source string - Flatbed list Flatbed|Automatic_Document_Feeder
option tl-x fixed mm 0 range 0:215.9:0
option tl-y fixed mm 0 range 0:279.4:0
option br-x fixed mm 215.9 range 0:215.9:0
option br-y fixed mm 279.4 range 0:279.4:0
option page-loaded bool - 0 sensor
frames Lineart=gray Gray=gray Color=rgb8
feeder Automatic_Document_Feeder
)";

// One option as a profile describes it.
struct OptionSpec {
    // Matched by name in Handle::Find, and by the "when" and "duplex" entries of other options;
    // the option's place in Profile::options fixes its descriptor number, one past its index.
    std::string name;
    SANE_Value_Type type = SANE_TYPE_INT;
    SANE_Unit unit = SANE_UNIT_NONE;
    std::string initial;
    SANE_Constraint_Type constraint = SANE_CONSTRAINT_NONE;
    std::vector<std::string> strings;     // string list
    // For a range, parseOption accepts only exactly three numbers, e.g. "10:1200:1" gives 10,
    // 1200, 1; for "words", every entry in the given order.
    std::vector<double> numbers;          // word list, or range min, max, quant
    bool sensor = false;                  // read-only: the feeder holds paper
    std::string whenOption;               // active only while that option...
    std::vector<std::string> whenValues;  // ...holds one of these
};

struct Profile {
    std::string vendor, model;
    std::vector<OptionSpec> options;
    // A mode missing here scans as "rgb8" in computeParameters.
    std::map<std::string, std::string> frames;  // mode -> gray1, gray, rgb8, gray16, rgb16, rgb
    // Values of the "source" option that take sheets from the feeder; any other source scans as a
    // flatbed with no page limit.
    std::vector<std::string> feederSources;
    std::string duplexOption;               // the option whose values...
    std::vector<std::string> duplexValues;  // ...scan both sides
};

struct Device {
    std::string name, vendor, model;
    // Sheets the feeder holds per opening; a text that is not a number gives 0.
    int pages = 0;
    std::string picture;
    // Bytes after which every page ends with cutStatus; -1 leaves pages whole.
    long long cut = -1;
    SANE_Status cutStatus = SANE_STATUS_EOF;
    Profile profile;
    // Its strings point into name, vendor and model, so the Device must stay where it is while the
    // list is handed out.
    SANE_Device sane{};
};

// Always returns at least one part: "" gives one empty part, and "a||b" gives "a", "", "b". At the
// last part, at - start wraps around, but substr then takes the rest of the text.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// "_" stands for a blank in profile values.
std::string blanks(std::string text)
{
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

SANE_Word toWord(SANE_Value_Type type, double value)
{
    // Fixed values become SANE fixed-point words; others are rounded, so 0.6 turns into 1 for an
    // int or bool.
    return type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

// "option NAME TYPE UNIT DEFAULT CONSTRAINT [VALUES] [when OPTION=V1|V2]"
// (words split at blanks; "_" in a word stands for a blank).
bool parseOption(const std::string& line, OptionSpec& spec)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        // Every word is converted, the option name and the "when" clause included.
        std::replace(word.begin(), word.end(), '_', ' ');
        words.push_back(word);
    }
    // The word "option" itself, name, type, unit, default and constraint are the least an option
    // line needs.
    if (words.size() < 6) return false;
    spec.name = words[1];
    const std::map<std::string, SANE_Value_Type> types = {{"bool", SANE_TYPE_BOOL},
                                                          {"int", SANE_TYPE_INT},
                                                          {"fixed", SANE_TYPE_FIXED},
                                                          {"string", SANE_TYPE_STRING},
                                                          {"button", SANE_TYPE_BUTTON}};
    const std::map<std::string, SANE_Unit> units = {{"-", SANE_UNIT_NONE},  {"pixel", SANE_UNIT_PIXEL},
                                                    {"bit", SANE_UNIT_BIT}, {"mm", SANE_UNIT_MM},
                                                    {"dpi", SANE_UNIT_DPI}, {"percent", SANE_UNIT_PERCENT}};
    if (!types.count(words[2]) || !units.count(words[3])) return false;
    spec.type = types.at(words[2]);
    spec.unit = units.at(words[3]);
    spec.initial = words[4];
    // "none" and "sensor" take no value word, so a "when" clause may follow directly at word 6.
    std::size_t next = 6;
    if (words[5] == "list" || words[5] == "words" || words[5] == "range") {
        if (words.size() < 7) return false;
        for (const std::string& value : split(words[6], words[5] == "range" ? ':' : '|')) {
            if (words[5] == "list")
                spec.strings.push_back(value);
            else
                spec.numbers.push_back(std::atof(value.c_str()));
        }
        spec.constraint = words[5] == "list"    ? SANE_CONSTRAINT_STRING_LIST
                          : words[5] == "words" ? SANE_CONSTRAINT_WORD_LIST
                                                : SANE_CONSTRAINT_RANGE;
        // Quantisation in constrain reads all three values, so a short range drops the whole
        // option.
        if (spec.constraint == SANE_CONSTRAINT_RANGE && spec.numbers.size() != 3) return false;
        next = 7;
    } else if (words[5] == "sensor") {
        spec.sensor = true;
    } else if (words[5] != "none") {
        return false;
    }
    // A "when" clause needs its OPTION=V1|V2 word; a lone trailing "when" is ignored, while one
    // without "=" drops the option.
    if (next + 1 < words.size() && words[next] == "when") {
        const std::size_t equals = words[next + 1].find('=');
        if (equals == std::string::npos) return false;
        spec.whenOption = words[next + 1].substr(0, equals);
        spec.whenValues = split(words[next + 1].substr(equals + 1), '|');
    }
    return true;
}

// Reads one profile up to the next "[" header line, which it consumes; blank and "#" lines and
// unknown keys are skipped. An invalid option line is dropped without notice, so every later
// option moves one descriptor number down.
void parseProfile(std::istream& in, Profile& profile)
{
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') break;
        // The key is the text before the first blank; vendor and model keep their rest as written,
        // "_" included.
        const std::string key = line.substr(0, line.find(' '));
        const std::string rest = line.size() > key.size() + 1 ? line.substr(key.size() + 1) : "";
        if (key == "vendor") {
            profile.vendor = rest;
        } else if (key == "model") {
            profile.model = rest;
        } else if (key == "option") {
            OptionSpec spec;
            if (parseOption(line, spec)) profile.options.push_back(spec);
        } else if (key == "frames") {
            std::istringstream words(rest);
            for (std::string word; words >> word;) {
                std::replace(word.begin(), word.end(), '_', ' ');
                const std::size_t equals = word.find('=');
                if (equals != std::string::npos) profile.frames[word.substr(0, equals)] = word.substr(equals + 1);
            }
        } else if (key == "feeder") {
            profile.feederSources = split(blanks(rest), '|');
        } else if (key == "duplex") {
            const std::size_t equals = rest.find('=');
            if (equals != std::string::npos) {
                profile.duplexOption = rest.substr(0, equals);
                profile.duplexValues = split(blanks(rest.substr(equals + 1)), '|');
            }
        }
    }
}

// Finds the section whose header line is exactly "[NAME]" in the file named by LQFAKE_ZOO_FILE; an
// unreadable file or a missing section gives false.
bool loadProfile(const std::string& name, Profile& profile)
{
    std::ifstream in(LQFAKE_ZOO_FILE);
    for (std::string line; std::getline(in, line);) {
        if (line == "[" + name + "]") {
            parseProfile(in, profile);
            return true;
        }
    }
    return false;
}

// One opened device. Descriptor 0 counts the options, and descriptor i stands for
// profile().options[i - 1]. The lists, ranges, texts and words run parallel to the descriptors,
// and the constraint pointers point into them.
struct Handle {
    Device* device = nullptr;
    std::vector<SANE_Option_Descriptor> descriptors;
    std::vector<std::vector<SANE_Word>> wordLists;
    std::vector<std::vector<SANE_String_Const>> stringLists;
    std::vector<SANE_Range> ranges;
    std::vector<std::string> texts;  // string values
    std::vector<SANE_Word> words;    // number values
    // Sheets taken from the feeder since this handle was opened; cancelling never gives one back.
    int starts = 0;
    bool scanning = false;
    // Nonzero only after a duplex front; cleared by the next start or by a cancel.
    bool backSide = false;  // the next frame of a duplex sheet is its back
    SANE_Parameters parameters{};
    // Bytes of the current frame already handed out by read.
    long long delivered = 0;
    // Frames started since opening; it numbers "%d" files and shifts the "pattern" picture.
    int page = 0;
    // A "file:" picture's page: its rows as the frame sends them.
    std::vector<SANE_Byte> pixels;

    const Profile& profile() const { return device->profile; }
    // Returns the descriptor number of the first option with that name, or -1; index 0 never
    // matches.
    int Find(const std::string& name) const
    {
        for (std::size_t i = 1; i < descriptors.size(); ++i) {
            if (profile().options[i - 1].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    std::string Text(const std::string& name) const
    {
        const int i = Find(name);
        // An option that is missing or inactive reads as an empty text, and so does a number
        // option, whose texts entry stays empty.
        return i > 0 && Active(i) ? texts[i] : std::string();
    }
    bool Active(int i) const { return !(descriptors[i].cap & SANE_CAP_INACTIVE); }
    double Number(const std::string& name, double fallback) const
    {
        const int i = Find(name);
        if (i <= 0 || !Active(i)) return fallback;
        // Fixed values are converted back, e.g. a br-x word for 215.9 mm gives 215.9 again.
        return descriptors[i].type == SANE_TYPE_FIXED ? SANE_UNFIX(words[i]) : words[i];
    }
    bool Feeding() const
    {
        const std::string source = Text("source");
        const auto& feeders = profile().feederSources;
        return std::find(feeders.begin(), feeders.end(), source) != feeders.end();
    }
    bool Duplex() const
    {
        // Texts are kept only for string options, so only a string option can switch duplex on.
        const Profile& p = profile();
        return Feeding() && !p.duplexOption.empty() &&
               std::find(p.duplexValues.begin(), p.duplexValues.end(), Text(p.duplexOption)) != p.duplexValues.end();
    }
    // Options whose activity follows another option's value.
    void UpdateActivity()
    {
        for (std::size_t i = 1; i < descriptors.size(); ++i) {
            const OptionSpec& spec = profile().options[i - 1];
            if (spec.whenOption.empty()) continue;
            const int other = Find(spec.whenOption);
            const std::string value = other > 0 ? texts[other] : "";
            const bool active =
                std::find(spec.whenValues.begin(), spec.whenValues.end(), value) != spec.whenValues.end();
            descriptors[i].cap =
                active ? (descriptors[i].cap & ~SANE_CAP_INACTIVE) : (descriptors[i].cap | SANE_CAP_INACTIVE);
        }
    }
};

// Each device sits behind a unique_ptr so its address, and the pointers to its SANE_Device, stay
// fixed while the vector grows.
std::vector<std::unique_ptr<Device>> gDevices;
// Null-terminated, as sane_get_devices hands it out.
std::vector<const SANE_Device*> gList;

void loadDevices()
{
    gDevices.clear();
    const char* dir = std::getenv("SANE_CONFIG_DIR");
    // Without SANE_CONFIG_DIR the file is looked for in the current directory.
    std::ifstream in(std::string(dir ? dir : ".") + "/lqfake.conf");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = split(line, ';');
        std::string profileName;
        // "profile=" may stand in any field and is removed, so the remaining fields keep their
        // positions: "a;;;3;white;profile=x" leaves the five fields a, "", "", 3, white.
        for (auto it = fields.begin(); it != fields.end();) {
            if (it->rfind("profile=", 0) == 0) {
                profileName = it->substr(8);
                it = fields.erase(it);
            } else {
                ++it;
            }
        }
        if (fields.size() < 5) continue;
        auto d = std::make_unique<Device>();
        d->name = fields[0];
        d->pages = std::atoi(fields[3].c_str());
        d->picture = fields[4];
        // Both extra fields must be present and the byte count must not be empty; a status other
        // than "jammed" or "io" means "eof".
        if (fields.size() >= 7 && !fields[5].empty()) {
            d->cut = std::atoll(fields[5].c_str());
            d->cutStatus = fields[6] == "jammed" ? SANE_STATUS_JAMMED
                           : fields[6] == "io"   ? SANE_STATUS_IO_ERROR
                                                 : SANE_STATUS_EOF;
        }
        if (profileName.empty()) {
            std::istringstream builtIn(kBuiltIn);
            parseProfile(builtIn, d->profile);
        } else if (!loadProfile(profileName, d->profile)) {
            continue;
        }
        d->vendor = fields[1].empty() ? d->profile.vendor : fields[1];
        d->model = fields[2].empty() ? d->profile.model : fields[2];
        gDevices.push_back(std::move(d));
    }
    gList.clear();
    // Filled only after every device is in place, so the pointers taken here stay valid until the
    // next init or exit.
    for (auto& d : gDevices) {
        d->sane = {d->name.c_str(), d->vendor.c_str(), d->model.c_str(), "flatbed scanner"};
        gList.push_back(&d->sane);
    }
    gList.push_back(nullptr);
}

// Builds the descriptors from the profile and sets every option to its default. All parallel
// vectors get their final size first, because the constraint pointers taken below point into them
// and any later growth would move them.
void describe(Handle& h)
{
    const auto& specs = h.profile().options;
    const std::size_t count = specs.size() + 1;
    h.descriptors.assign(count, SANE_Option_Descriptor{});
    h.wordLists.assign(count, {});
    h.stringLists.assign(count, {});
    h.ranges.assign(count, SANE_Range{});
    h.texts.assign(count, "");
    h.words.assign(count, 0);
    h.descriptors[0] = {"",
                        "Number of options",
                        "",
                        SANE_TYPE_INT,
                        SANE_UNIT_NONE,
                        sizeof(SANE_Word),
                        SANE_CAP_SOFT_DETECT,
                        SANE_CONSTRAINT_NONE,
                        {}};
    for (std::size_t i = 1; i < count; ++i) {
        const OptionSpec& spec = specs[i - 1];
        SANE_Option_Descriptor& d = h.descriptors[i];
        d.name = spec.name.c_str();
        d.title = spec.name.c_str();
        d.desc = "";
        d.type = spec.type;
        d.unit = spec.unit;
        // A sensor lacks SANE_CAP_SOFT_SELECT, so control_option refuses to set it.
        d.cap = spec.sensor ? SANE_CAP_SOFT_DETECT | SANE_CAP_HARD_SELECT : SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
        d.constraint_type = spec.constraint;
        d.size = sizeof(SANE_Word);
        if (spec.type == SANE_TYPE_BUTTON) d.size = 0;
        if (spec.type == SANE_TYPE_STRING) {
            std::size_t longest = spec.initial.size();
            for (const std::string& s : spec.strings) longest = std::max(longest, s.size());
            // Room for the longest of the default and the list entries plus the NUL:
            // "Lineart|Gray|Color" with default "Color" gives 8.
            d.size = static_cast<SANE_Int>(longest + 1);
            h.texts[i] = spec.initial;
        } else if (spec.type != SANE_TYPE_BUTTON) {
            // The default goes through atof, so a bool default "0" gives SANE_FALSE and text that
            // is not a number gives 0.
            h.words[i] = toWord(spec.type, std::atof(spec.initial.c_str()));
        }
        if (spec.constraint == SANE_CONSTRAINT_STRING_LIST) {
            for (const std::string& s : spec.strings) h.stringLists[i].push_back(s.c_str());
            h.stringLists[i].push_back(nullptr);
            d.constraint.string_list = h.stringLists[i].data();
        } else if (spec.constraint == SANE_CONSTRAINT_WORD_LIST) {
            // SANE word lists start with their length: "words 1|8" gives 2, 1, 8.
            h.wordLists[i].push_back(static_cast<SANE_Word>(spec.numbers.size()));
            for (double n : spec.numbers) h.wordLists[i].push_back(toWord(spec.type, n));
            d.constraint.word_list = h.wordLists[i].data();
        } else if (spec.constraint == SANE_CONSTRAINT_RANGE) {
            h.ranges[i] = {toWord(spec.type, spec.numbers[0]), toWord(spec.type, spec.numbers[1]),
                           toWord(spec.type, spec.numbers[2])};
            d.constraint.range = &h.ranges[i];
        }
    }
    // Runs after the defaults are set, so each "when" option starts out active or inactive to
    // match them.
    h.UpdateActivity();
}

// A binary PGM (P5) or PPM (P6) file with a maximum of 255, as gray or RGB
// rows; false when it is none.
bool loadPicture(const std::string& path, SANE_Parameters& p, std::vector<SANE_Byte>& pixels)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    // The header is read as blank-separated words; a file that is not 8-bit P5 or P6, or has a
    // non-positive size, is refused.
    if (!(in >> magic >> width >> height >> maximum) || (magic != "P5" && magic != "P6") || maximum != 255 ||
        width <= 0 || height <= 0)
        return false;
    // Skips the single whitespace byte that ends the header before the raw samples.
    in.get();
    const int samples = magic == "P6" ? 3 : 1;
    pixels.resize(static_cast<std::size_t>(width) * height * samples);
    if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()))) return false;
    // The file's own format and size replace the ones worked out from the options; only the depth
    // of 8 is fixed.
    p.format = samples == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.depth = 8;
    p.pixels_per_line = width;
    p.lines = height;
    p.bytes_per_line = width * samples;
    return true;
}

// x is a byte offset within the line, not a pixel number, and y is the line.
SANE_Byte pixelByte(const Handle& h, long long x, long long y)
{
    const SANE_Parameters& p = h.parameters;
    const std::string& picture = h.device->picture;
    if (picture.rfind("file:", 0) == 0) return h.pixels[static_cast<std::size_t>(y * p.bytes_per_line + x)];
    // In 1-bit frames a clear bit is white, so a white page is all zero bytes there.
    if (picture == "white") return p.depth == 1 ? 0x00 : 0xFF;
    if (picture == "speck") {
        if (p.depth == 1) return (x + y) % 13 == 0 ? 0x01 : 0x00;  // one dark bit in 104
        // In RGB frames three bytes make one pixel, so all samples of a speck pixel turn dark
        // together.
        const long long pixel = p.format == SANE_FRAME_RGB ? x / 3 : x;
        return (pixel + 7 * y) % 100 == 0 ? 0x00 : 0xFF;
    }
    // Adding 37 per page makes each page of the "pattern" picture differ from the one before.
    return static_cast<SANE_Byte>((x + 2 * y + 37 * h.page) & 0xFF);
}

void computeParameters(Handle& h)
{
    const Profile& profile = h.profile();
    const std::string mode = h.Text("mode");
    const auto frame = profile.frames.find(mode);
    // A mode missing from the frames, or an inactive or missing "mode" option, gives an 8-bit RGB
    // frame.
    std::string kind = frame != profile.frames.end() ? frame->second : "rgb8";
    // "gray" and "rgb" take the depth option while it is active.
    int depth = 8;
    if (kind == "gray1") depth = 1;
    if (kind == "gray16" || kind == "rgb16") depth = 16;
    if (kind == "gray" || kind == "rgb") {
        depth = static_cast<int>(h.Number("depth", 8));
        // Any depth above 8 is sent as 16, and 1-bit colour is sent as 8-bit.
        if (depth > 8) depth = 16;
        if (kind == "rgb" && depth == 1) depth = 8;
    }
    const bool color = kind.rfind("rgb", 0) == 0;
    double dpi = h.Number("resolution", 0);
    // With neither option, 100 dpi is used; a "resolution" value of 0 also falls through to
    // "x-resolution".
    if (dpi <= 0) dpi = h.Number("x-resolution", 100);
    const auto mm = [&](const char* name, double fallback) {
        const int i = h.Find(name);
        if (i <= 0) return fallback;
        const double value = h.Number(name, fallback);
        // Coordinates in pixels are converted to mm at the current resolution: 850 pixels at 100
        // dpi give 215.9 mm.
        return h.descriptors[i].unit == SANE_UNIT_PIXEL ? value / dpi * 25.4 : value;
    };
    // Width in inches: with the built-in defaults, 215.9 mm gives 8.5 in, so 850 pixels at 100
    // dpi, and 11 in gives 1100 lines.
    const double width = (mm("br-x", 215.9) - mm("tl-x", 0)) / 25.4;
    const double height = (mm("br-y", 279.4) - mm("tl-y", 0)) / 25.4;
    auto& p = h.parameters;
    p.format = color ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.last_frame = SANE_TRUE;
    p.depth = depth;
    // Truncated, and at least 1, so an empty or reversed area still gives a one-pixel frame.
    p.pixels_per_line = std::max(1, static_cast<int>(width * dpi));
    p.lines = std::max(1, static_cast<int>(height * dpi));
    const int samples = p.pixels_per_line * (color ? 3 : 1);
    // 1-bit lines pack 8 samples per byte, rounding up: 850 pixels give 107 bytes; 8-bit colour
    // gives 2550, and 16-bit gray gives 1700.
    p.bytes_per_line = depth == 1 ? (samples + 7) / 8 : samples * depth / 8;

    const std::string& picture = h.device->picture;
    if (picture.rfind("file:", 0) == 0) {
        // The page about to be scanned, or the one being scanned.
        std::string path = picture.substr(5);
        if (const std::size_t at = path.find("%d"); at != std::string::npos)
            path.replace(at, 2, std::to_string(h.scanning ? h.page : h.page + 1));
        if (!loadPicture(path, p, h.pixels)) {
            // An unreadable file leaves the computed parameters and fills the page with 0xFF
            // bytes.
            h.pixels.assign(static_cast<std::size_t>(p.bytes_per_line) * p.lines, 0xFF);
        }
    }
}

// What sanei_constrain_value does: ranges clamp and quantise, word lists take
// their nearest entry, string lists take a case-insensitive match.
SANE_Status constrain(const SANE_Option_Descriptor& d, void* value, SANE_Int* info)
{
    if (d.constraint_type == SANE_CONSTRAINT_RANGE) {
        SANE_Word& w = *static_cast<SANE_Word*>(value);
        const SANE_Range& r = *d.constraint.range;
        SANE_Word v = std::clamp(w, r.min, r.max);
        // Rounds to the nearest step counted from the minimum: with min 0 and quant 5, a value of
        // 12 becomes 10 and 13 becomes 15.
        if (r.quant > 0) v = r.min + (v - r.min + r.quant / 2) / r.quant * r.quant;
        // Rounding up can pass the maximum when the range is not a whole number of steps.
        if (v > r.max) v = r.max;
        if (v != w && info) *info |= SANE_INFO_INEXACT;
        w = v;
    } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        SANE_Word& w = *static_cast<SANE_Word*>(value);
        const SANE_Word* list = d.constraint.word_list;
        // On a tie the earlier entry is kept: in 1|8, the value 4 becomes 1 and the value 5
        // becomes 8.
        SANE_Word best = list[1];
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            if (std::llabs(static_cast<long long>(list[i]) - w) < std::llabs(static_cast<long long>(best) - w))
                best = list[i];
        }
        if (best != w && info) *info |= SANE_INFO_INEXACT;
        w = best;
    } else if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        char* text = static_cast<char*>(value);
        for (const SANE_String_Const* s = d.constraint.string_list; *s != nullptr; ++s) {
            if (strcasecmp(text, *s) == 0) {
                // The list's own spelling replaces the text; the buffer from control_option is one
                // byte longer than the option's size, so any entry fits.
                std::strcpy(text, *s);
                return SANE_STATUS_GOOD;
            }
        }
        return SANE_STATUS_INVAL;
    }
    return SANE_STATUS_GOOD;
}

}  // namespace

extern "C" {

SANE_Status sane_lqfake_init(SANE_Int* version, SANE_Auth_Callback)
{
    // Reports SANE version 1.0.0 and re-reads lqfake.conf on every init.
    if (version) *version = SANE_VERSION_CODE(1, 0, 0);
    loadDevices();
    return SANE_STATUS_GOOD;
}

void sane_lqfake_exit()
{
    gList.clear();
    gDevices.clear();
}

// The list stays valid until the next init or exit.
SANE_Status sane_lqfake_get_devices(const SANE_Device*** list, SANE_Bool)
{
    *list = gList.data();
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_open(SANE_String_Const name, SANE_Handle* handle)
{
    for (auto& d : gDevices) {
        // A null or empty name opens the first device listed.
        if (name == nullptr || *name == '\0' || d->name == name) {
            auto* h = new Handle;
            h->device = d.get();
            describe(*h);
            *handle = h;
            const char* dir = std::getenv("SANE_CONFIG_DIR");
            // One line per successful opening, appended.
            std::ofstream(std::string(dir ? dir : ".") + "/lqfake-opens.log", std::ios::app) << d->name << "\n";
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
    auto& h = *static_cast<Handle*>(handle);
    // Numbers outside the descriptors give a null pointer, as SANE expects.
    if (option < 0 || option >= static_cast<SANE_Int>(h.descriptors.size())) return nullptr;
    return &h.descriptors[option];
}

SANE_Status sane_lqfake_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                       SANE_Int* info)
{
    auto& h = *static_cast<Handle*>(handle);
    if (info) *info = 0;
    // Every option is locked while a frame is being scanned.
    if (option < 0 || option >= static_cast<SANE_Int>(h.descriptors.size()) || h.scanning) return SANE_STATUS_INVAL;
    const SANE_Option_Descriptor& d = h.descriptors[option];
    if (action == SANE_ACTION_GET_VALUE) {
        // The count includes option 0 itself.
        if (option == 0) {
            *static_cast<SANE_Word*>(value) = static_cast<SANE_Word>(h.descriptors.size());
        } else if (!h.Active(option) || d.type == SANE_TYPE_BUTTON) {
            return SANE_STATUS_INVAL;
        } else if (h.profile().options[option - 1].sensor) {
            *static_cast<SANE_Word*>(value) = h.starts < h.device->pages ? SANE_TRUE : SANE_FALSE;
        } else if (d.type == SANE_TYPE_STRING) {
            std::strcpy(static_cast<char*>(value), h.texts[option].c_str());
        } else {
            *static_cast<SANE_Word*>(value) = h.words[option];
        }
        return SANE_STATUS_GOOD;
    }
    // Only getting and setting are supported; SANE_ACTION_SET_AUTO and setting option 0, an
    // inactive option or a sensor are refused.
    if (action != SANE_ACTION_SET_VALUE || option == 0 || !h.Active(option) || !(d.cap & SANE_CAP_SOFT_SELECT))
        return SANE_STATUS_INVAL;
    if (d.type == SANE_TYPE_BUTTON) return SANE_STATUS_GOOD;
    if (d.type == SANE_TYPE_STRING) {
        // At most d.size bytes are read; a longer text is cut there, and one that is not in the
        // list is refused.
        std::string text(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), d.size));
        std::vector<char> buffer(text.begin(), text.end());
        buffer.resize(static_cast<std::size_t>(d.size) + 1, '\0');
        if (constrain(d, buffer.data(), info) != SANE_STATUS_GOOD) return SANE_STATUS_INVAL;
        // The list's spelling is stored, but it is not written back into the caller's buffer.
        h.texts[option] = buffer.data();
    } else {
        SANE_Word word = *static_cast<SANE_Word*>(value);
        // A bool must be exactly SANE_TRUE or SANE_FALSE.
        if (d.type == SANE_TYPE_BOOL && word != SANE_TRUE && word != SANE_FALSE) return SANE_STATUS_INVAL;
        // Numbers outside their constraint are moved to the nearest allowed value rather than
        // refused.
        constrain(d, &word, info);
        h.words[option] = word;
    }
    h.UpdateActivity();
    // Every successful set asks the frontend to reload both options and parameters.
    if (info) *info |= SANE_INFO_RELOAD_PARAMS | SANE_INFO_RELOAD_OPTIONS;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_get_parameters(SANE_Handle handle, SANE_Parameters* parameters)
{
    auto& h = *static_cast<Handle*>(handle);
    // During a scan the parameters fixed by start are kept; otherwise they are worked out again
    // and a "file:" picture is read again.
    if (!h.scanning) computeParameters(h);
    *parameters = h.parameters;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_start(SANE_Handle handle)
{
    auto& h = *static_cast<Handle*>(handle);
    // A flatbed source can be started any number of times.
    if (h.Feeding()) {
        // A sheet scanned on both sides gives its back as the next page.
        if (h.backSide) {
            h.backSide = false;
        } else {
            if (h.starts >= h.device->pages) return SANE_STATUS_NO_DOCS;
            ++h.starts;
            // With duplex, the next start gives the back of this sheet without taking another: 2
            // pages give front, back, front, back, then SANE_STATUS_NO_DOCS.
            h.backSide = h.Duplex();
        }
    }
    // Must come before page is raised, so that a "%d" file is picked by page + 1.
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
    // Also reached after a page's end or a cancel, until the next start.
    if (!h.scanning) return SANE_STATUS_CANCELLED;
    const long long lineBytes = h.parameters.bytes_per_line;
    long long total = lineBytes * h.parameters.lines;
    long long most = max;
    if (h.device->cut >= 0) {
        // SANE_STATUS_EOF ends the scan, while "jammed" and "io" keep it running, so every further
        // read repeats the status until a cancel.
        if (h.delivered >= h.device->cut) {
            if (h.device->cutStatus == SANE_STATUS_EOF) h.scanning = false;
            return h.device->cutStatus;
        }
        total = std::min(total, h.device->cut);
        // A cut page sends at most one line per read: with 850-byte lines and a cut at 2000, reads
        // give 850, 850, 300, then the cut status.
        most = std::min(most, lineBytes);
    }
    // After the whole frame, one read returns SANE_STATUS_EOF and ends the scan.
    if (h.delivered >= total) {
        h.scanning = false;
        return SANE_STATUS_EOF;
    }
    const long long n = std::min<long long>(most, total - h.delivered);
    for (long long i = 0; i < n; ++i) {
        const long long at = h.delivered + i;
        // The byte's place in the frame is split into a byte offset within the line and a line
        // number for pixelByte.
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
    auto& h = *static_cast<Handle*>(handle);
    // The sheet that was taken stays counted, so the feeder does not get it back.
    h.scanning = false;
    // A cancelled run leaves no back side pending.
    h.backSide = false;
}

SANE_Status sane_lqfake_set_io_mode(SANE_Handle, SANE_Bool nonBlocking)
{
    // Only blocking reads are offered.
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_lqfake_get_select_fd(SANE_Handle, SANE_Int*)
{
    // No file descriptor is offered for select.
    return SANE_STATUS_UNSUPPORTED;
}

}  // extern "C"
