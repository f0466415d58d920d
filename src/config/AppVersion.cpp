#include "config/AppVersion.h"

namespace {

const unsigned long PART_LIMIT = 65535;

} // namespace

PackedVersion VersionFromHalves(unsigned long most, unsigned long least)
{
    return static_cast<PackedVersion>(most & 0xFFFFFFFFUL) << 32 | (least & 0xFFFFFFFFUL);
}

bool ParseAppVersion(const std::wstring& text, PackedVersion* version)
{
    PackedVersion parsed = 0;
    int parts = 0;
    std::size_t at = 0;
    while (true) {
        // Runs at the start of each part, so this one test turns down empty text, "2.", "2..1", a
        // sign and a fifth part.
        if (parts == 4 || at >= text.size() || text[at] < L'0' || text[at] > L'9') {
            return false;
        }
        unsigned long part = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
            part = part * 10 + static_cast<unsigned long>(text[at] - L'0');
            // Tested after each digit, so part stays below 655360 and cannot overflow however many
            // digits follow.
            if (part > PART_LIMIT) {
                return false;
            }
            ++at;
        }
        // The shift goes 48, 32, 16, 0, so "2.1" gives 2 << 48 | 1 << 32.
        parsed |= static_cast<PackedVersion>(part) << (48 - 16 * parts);
        ++parts;
        if (at == text.size()) {
            break;
        }
        if (text[at] != L'.') {
            return false;
        }
        ++at;
    }
    *version = parsed;
    return true;
}

std::wstring VersionText(PackedVersion version)
{
    std::wstring text;
    for (int shift = 48; shift >= 0; shift -= 16) {
        unsigned long part = static_cast<unsigned long>(version >> shift) & 0xFFFF;
        // Written out by hand: the runtime's formatting would add imports to the launcher.
        std::wstring digits;
        // The body runs at least once, so that a part of 0 gives "0" and not an empty text.
        do {
            digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + part % 10));
            part /= 10;
        } while (part != 0);
        text += digits;
        if (shift != 0) {
            text += L'.';
        }
    }
    return text;
}
