// Text typed or pasted into an edit box: any bytes and any key order keep
// the text bounded, in the script's encoding, with the caret inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/encoding.h"
#include "ui/edit_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int encoding = data[0] % 3;
    const size_t maxChars = data[1] % 8;
    velmora::CEditText edit(encoding, maxChars);
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // Each step: an operation byte, then for typing a length byte and text.
    while (!rest.empty()) {
        const uint8_t op = static_cast<uint8_t>(rest[0]);
        rest.remove_prefix(1);
        switch (op % 8) {
        case 0: {
            const size_t n = rest.empty() ? 0 : std::min<size_t>(static_cast<uint8_t>(rest[0]), rest.size() - 1);
            if (!rest.empty()) rest.remove_prefix(1);
            (void)edit.Insert(rest.substr(0, n));
            rest.remove_prefix(n);
            break;
        }
        case 1: edit.MoveCaret(op & 0x10 ? -1 : 1, op & 0x20); break;
        case 2: edit.Home(op & 0x20); break;
        case 3: edit.End(op & 0x20); break;
        case 4: edit.Backspace(); break;
        case 5: edit.Delete(); break;
        case 6: edit.SelectAll(); break;
        default: edit.SetText(edit.SelectedUtf8()); break;
        }
        if (edit.Caret() > edit.Length() || edit.Anchor() > edit.Length()) __builtin_trap();
        if (edit.Text().size() > velmora::CEditText::kMaxBytes) __builtin_trap();
        if (maxChars != 0 && edit.Length() > maxChars) __builtin_trap();
    }
    return 0;
}
