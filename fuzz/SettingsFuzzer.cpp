// The add-in's stored settings: any bytes read as a stored value, any text
// saved, and each of them the other way back, through the registry too. The
// first byte picks the ANSI code page: Windows-1252, UTF-8 or Shift-JIS.
#include "addin/Settings.h"
#include "fuzz/Check.h"
#include "host/HostError.h"
#include "registry/RegistryApi.h"
#include "registry/RegistryEmulation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzzing::check;

const std::u16string key = u"software\\microsoft\\REG_NVLXTY";

void checkStoredForm(const uint8_t* data, size_t size) {
    std::vector<uint8_t> kept;
    for (size_t i = 0; i < size; ++i)
        if (data[i]) kept.push_back(data[i]);
    auto text = addin::decodeSetting({data, size});
    if (!text) return;
    if (registry::api::GetACP() == 1252) {
        check(text->size() == kept.size(), "one character a byte, bytes of 0 skipped");
        check(addin::encodeSetting(*text) == kept, "a readable value saved again gives its bytes");
        return;
    }
    // UTF-8 reads a byte of a sequence, alone, as U+FFFD, which cannot be
    // saved again. (The Shift-JIS table of the emulation holds only some
    // characters: what it reads it may not write.)
    if (registry::api::GetACP() != 65001) return;
    try {
        check(addin::decodeSetting(addin::encodeSetting(*text)) == text, "a text read and saved again reads back");
    } catch (const host::HostError& e) {
        check(e.number() == host::errors::overflow, "an unencodable text is an overflow");
    }
}

void checkText(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    std::u16string before = addin::getRegSetting(u"lid", key);
    std::vector<uint8_t> stored;
    try {
        stored = addin::encodeSetting(text);
    } catch (const host::HostError& e) {
        check(e.number() == host::errors::overflow, "an unencodable text is an overflow");
        try {
            addin::saveRegSetting(text, u"lid", key);
            check(false, "saving what cannot be encoded fails");
        } catch (const host::HostError&) {
        }
        check(addin::getRegSetting(u"lid", key) == before, "a failed save leaves the value as it was");
        return;
    }
    check(stored.size() == text.size(), "a byte a character");
    // The text as the ANSI code page has it, one byte a character, without
    // its characters of code 0.
    std::string ansi;
    for (char16_t c : text) {
        auto bytes = registry::api::toAnsi(std::u16string_view(&c, 1));
        check(bytes && bytes->size() == 1, "a character that can be saved is one byte of the code page");
        if ((*bytes)[0]) ansi += (*bytes)[0];
    }
    auto expected = registry::api::fromAnsi(ansi);
    check(addin::decodeSetting(stored) == expected, "a saved text reads back");
    addin::saveRegSetting(text, u"lid", key);
    check(addin::getRegSetting(u"lid", key) == expected.value_or(u""), "a saved text reads back from the registry");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const unsigned codePages[] = {1252, 65001, 932};
    registry::emulation::useAnsiCodePage(codePages[data[0] % 3]);
    checkStoredForm(data + 1, size - 1);
    checkText(data + 1, size - 1);
    return 0;
}
