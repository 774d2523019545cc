/*
 * Wraps one option of an open SANE handle by its index and looks up the descriptor anew on every
 * call. Numbers cross the SANE API as words: FIXED options as fixed-point, INT and BOOL as
 * integers, and WordToNumber and NumberToWord convert between the two. SetNumber first moves the
 * value onto the option's constraint with Nearest, then writes it into every word of an array
 * option. Text goes through a zero-padded buffer of the descriptor's size.
 */
#include "server/device/SaneOption.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sane/sane.h>

#include "server/device/SaneDevice.h"

namespace lq {

namespace {

// The SANE API gives null for an index beyond the device's options; every caller here checks for
// it.
const SANE_Option_Descriptor* Describe(void* handle, int index)
{
    return sane_get_option_descriptor(handle, index);
}

double WordToNumber(const SANE_Option_Descriptor* d, SANE_Word word)
{
    // SANE_UNFIX divides by 65536: word 196608 gives 3.0 and 32768 gives 0.5.
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

// value is finite; options without a range still get a word they can hold.
// Fixed-point words are cut toward zero, or taken outward (floor or ceiling)
// when a rounding asks for a side.
SANE_Word NumberToWord(const SANE_Option_Descriptor* d, double value,
                       SaneOption::Rounding rounding = SaneOption::Rounding::Nearest)
{
    // The bounds of a 32-bit SANE_Word; clamping first keeps the cast within range for huge
    // values.
    constexpr double kWordMin = -2147483648.0;
    constexpr double kWordMax = 2147483647.0;
    if (d->type == SANE_TYPE_FIXED) {
        // 0.3 becomes 19660.8: Nearest's cast cuts it to 19660, Up gives 19661, Down 19660; -0.3
        // cuts to -19660, while Down gives -19661.
        double scaled = value * (1 << SANE_FIXED_SCALE_SHIFT);
        if (rounding == SaneOption::Rounding::Up) scaled = std::ceil(scaled);
        if (rounding == SaneOption::Rounding::Down) scaled = std::floor(scaled);
        return static_cast<SANE_Word>(std::clamp(scaled, kWordMin, kWordMax));
    }
    // Any nonzero value sets a boolean option to true.
    if (d->type == SANE_TYPE_BOOL) return value != 0.0 ? SANE_TRUE : SANE_FALSE;
    // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<SANE_Word>(std::clamp(std::round(value), kWordMin, kWordMax));
}

std::size_t WordCount(const SANE_Option_Descriptor* d)
{
    // A size of 16 bytes with 4-byte words gives 4 words; a size under one word still gives one,
    // so words[0] always exists.
    return std::max<std::size_t>(1, static_cast<std::size_t>(d->size) / sizeof(SANE_Word));
}

}  // namespace

SaneOption::SaneOption(void* handle, int index) : handle_(handle), index_(index) {}

std::string SaneOption::Name() const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    return d != nullptr && d->name != nullptr ? d->name : "";
}

SaneOption::Type SaneOption::GetType() const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    // A missing descriptor reads as Group, a type that holds no value.
    if (d == nullptr) return Type::Group;
    switch (d->type) {
        case SANE_TYPE_BOOL: return Type::Bool;
        case SANE_TYPE_INT: return Type::Int;
        case SANE_TYPE_FIXED: return Type::Fixed;
        case SANE_TYPE_STRING: return Type::String;
        case SANE_TYPE_BUTTON: return Type::Button;
        default: return Type::Group;
    }
}

SaneOption::Unit SaneOption::GetUnit() const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr) return Unit::None;
    switch (d->unit) {
        case SANE_UNIT_PIXEL: return Unit::Pixel;
        case SANE_UNIT_BIT: return Unit::Bit;
        case SANE_UNIT_MM: return Unit::Millimetre;
        case SANE_UNIT_DPI: return Unit::Dpi;
        case SANE_UNIT_PERCENT: return Unit::Percent;
        case SANE_UNIT_MICROSECOND: return Unit::Microsecond;
        default: return Unit::None;
    }
}

bool SaneOption::Active() const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap);
}

bool SaneOption::Settable() const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
}

bool SaneOption::GetNumber(double& value) const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap)) return false;
    if (d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return false;
    // The whole array is fetched because the backend fills all of it; only the first word is
    // returned.
    std::vector<SANE_Word> words(WordCount(d));
    if (sane_control_option(handle_, index_, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    value = WordToNumber(d, words[0]);
    return true;
}

namespace {

// Rounds steps (a number of quantisation steps) as asked; a hair past a whole
// step (left by binary fractions) counts as that step.
double roundSteps(double steps, SaneOption::Rounding rounding)
{
    constexpr double kSlack = 1e-6;
    switch (rounding) {
        // The slack absorbs binary fractions: 2.9999999 steps rounds down to 3, and 3.0000001
        // rounds up to 3.
        case SaneOption::Rounding::Down: return std::floor(steps + kSlack);
        case SaneOption::Rounding::Up: return std::ceil(steps - kSlack);
        default: return std::round(steps);
    }
}

}  // namespace

double SaneOption::Nearest(double value, Rounding rounding) const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr) return value;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr) {
        const SANE_Range* range = d->constraint.range;
        const double minimum = WordToNumber(d, range->min);
        const double maximum = WordToNumber(d, range->max);
        const double quant = WordToNumber(d, range->quant);
        double result = std::clamp(value, minimum, maximum);
        if (quant > 0.0) {
            // Range 50..600 with quant 25 and value 312: (312 - 50) / 25 is 10.48, so Nearest
            // gives 300 and Up gives 325.
            result = minimum + roundSteps((result - minimum) / quant, rounding) * quant;
            // Range 0..100 with quant 30, value 95 and Up: 4 steps give 120, above the maximum, so
            // the result drops to 90.
            if (result > maximum) result -= quant;
        }
        return result;
    }
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr) {
        const SANE_Word* list = d->constraint.word_list;
        double best = value;
        double bestDistance = -1.0;
        // list[0] holds the entry count; the entries start at index 1.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double candidate = WordToNumber(d, list[i]);
            if ((rounding == Rounding::Down && candidate > value) || (rounding == Rounding::Up && candidate < value))
                continue;
            const double distance = std::fabs(candidate - value);
            // The strict comparison keeps the earlier entry when two are equally near.
            if (bestDistance < 0.0 || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        // Nothing on the asked side: the nearest entry of all.
        return bestDistance < 0.0 && rounding != Rounding::Nearest ? Nearest(value) : best;
    }
    // Unconstrained INT values are rounded as asked; FIXED and BOOL values pass unchanged.
    return d->type == SANE_TYPE_INT ? roundSteps(value, rounding) : value;
}

bool SaneOption::Limits(double& minimum, double& maximum) const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr) return false;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr) {
        minimum = WordToNumber(d, d->constraint.range->min);
        maximum = WordToNumber(d, d->constraint.range->max);
        return true;
    }
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr &&
        d->constraint.word_list[0] > 0) {
        const SANE_Word* list = d->constraint.word_list;
        minimum = maximum = WordToNumber(d, list[1]);
        for (SANE_Word i = 2; i <= list[0]; ++i) {
            minimum = std::min(minimum, WordToNumber(d, list[i]));
            maximum = std::max(maximum, WordToNumber(d, list[i]));
        }
        return true;
    }
    return false;
}

std::vector<double> SaneOption::Numbers() const
{
    std::vector<double> numbers;
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr || d->constraint_type != SANE_CONSTRAINT_WORD_LIST || d->constraint.word_list == nullptr)
        return numbers;
    const SANE_Word* list = d->constraint.word_list;
    for (SANE_Word i = 1; i <= list[0]; ++i) numbers.push_back(WordToNumber(d, list[i]));
    return numbers;
}

DeviceStatus SaneOption::SetNumber(double value, Rounding rounding)
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return DeviceStatus::Unsupported;
    if ((d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || !std::isfinite(value))
        return DeviceStatus::Invalid;
    // The same rounding is applied again in the fixed-point conversion, so that step cannot push
    // the value the opposite way.
    std::vector<SANE_Word> words(WordCount(d), NumberToWord(d, Nearest(value, rounding), rounding));
    SANE_Int info = 0;
    return SaneDevice::FromSane(sane_control_option(handle_, index_, SANE_ACTION_SET_VALUE, words.data(), &info));
}

bool SaneOption::GetText(std::string& value) const
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap) || d->type != SANE_TYPE_STRING || d->size <= 0) return false;
    // The extra zero byte keeps the text terminated even when the backend fills all size bytes.
    std::vector<char> buffer(static_cast<std::size_t>(d->size) + 1, '\0');
    if (sane_control_option(handle_, index_, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    value = buffer.data();
    return true;
}

DeviceStatus SaneOption::SetText(const std::string& value)
{
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return DeviceStatus::Unsupported;
    // The size includes the terminating zero: a size of 32 holds at most 31 characters.
    if (d->type != SANE_TYPE_STRING || value.size() + 1 > static_cast<std::size_t>(d->size))
        return DeviceStatus::Invalid;
    // The buffer is zero-padded to the full size because the backend may read all of it.
    std::vector<char> buffer(static_cast<std::size_t>(d->size), '\0');
    std::memcpy(buffer.data(), value.c_str(), value.size());
    SANE_Int info = 0;
    return SaneDevice::FromSane(sane_control_option(handle_, index_, SANE_ACTION_SET_VALUE, buffer.data(), &info));
}

std::vector<std::string> SaneOption::Choices() const
{
    std::vector<std::string> choices;
    const SANE_Option_Descriptor* d = Describe(handle_, index_);
    if (d == nullptr || d->constraint_type != SANE_CONSTRAINT_STRING_LIST || d->constraint.string_list == nullptr)
        return choices;
    // The string list ends at its first null entry.
    for (const SANE_String_Const* entry = d->constraint.string_list; *entry != nullptr; ++entry)
        choices.emplace_back(*entry);
    return choices;
}

}  // namespace lq
