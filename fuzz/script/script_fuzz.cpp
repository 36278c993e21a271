// Scripts on any bytes: the parser in each encoding, then every "$"
// parameter of the parsed blocks through the expression evaluator.
#include <cstdint>
#include <string_view>

#include "base/encoding.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the encoding, the rest is the script.
    const int encoding = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    velmora::CParsedScript parsed = velmora::ParseScript(text, encoding);
    velmora::CVelmoraVariables variables(encoding);
    variables.SetString("f.a", "1");
    for (const velmora::CScriptBlock& block : parsed.blocks)
        for (const auto& [key, value] : block.params)
            if (!value.empty() && value[0] == '$') {
                // Twice: scanned, then from the kept scan.
                (void)variables.Evaluate(std::string_view(value).substr(1));
                (void)variables.Evaluate(std::string_view(value).substr(1));
            }
    return 0;
}
