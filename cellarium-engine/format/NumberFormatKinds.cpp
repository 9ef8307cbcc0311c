/*
 * Turns the date and time kinds of a format description into their fixed format strings by table
 * lookup, with null for list, custom and out-of-range kinds.
 */
#include "cellarium-engine/format/NumberFormatKinds.h"

namespace {

const char* const kDateKinds[kXlsNfDateKindCount] = {
    nullptr, "M/D", "M/D/YY", "MM/DD/YY", "M/D/YYYY", "D/M", "D/M/YY", "DD/MM/YY", "DD/MM/YYYY", "YYYY/M/D",
    nullptr,
};

// The positions must agree with the kind numbers in MatchTimeKind.
const char* const kTimeKinds[kXlsNfTimeKindCount] = {
    nullptr,       "h:mm AM/PM",     "h:mm:ss AM/PM", "[$-409]h:mm AM/PM", "[$-409]h:mm:ss AM/PM", "h:mm",
    "h:mm:ss",     "hh:mm:ss",       "hh:mm:ss AM/PM", "[h]:mm",           "[h]:mm:ss",            nullptr,
};

}  // namespace

const char* NfDateKindText(uint32_t kind) { return kind < kXlsNfDateKindCount ? kDateKinds[kind] : nullptr; }

const char* NfTimeKindText(uint32_t kind) { return kind < kXlsNfTimeKindCount ? kTimeKinds[kind] : nullptr; }
