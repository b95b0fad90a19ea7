/*
 * Feeds the whole input to one decoder instance and drains its output through a fixed 64 KiB
 * buffer into a growing string.
 */
#include "framework/protocol/brotli.h"

#include <brotli/decode.h>

#include <memory>

namespace framework {

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    const uint8_t* next_in = compressed.data();
    size_t avail_in = compressed.size();
    uint8_t buffer[64 * 1024];
    for (;;) {
        uint8_t* next_out = buffer;
        size_t avail_out = sizeof buffer;
        auto result =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - avail_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
        // The decoder has advanced next_in and avail_in itself, so another round needs only an
        // emptied buffer; 150 KiB of output takes at least three.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // There is no further input to offer, so partial output is dropped.
        return std::nullopt;  // error, or input ended early
    }
}

}  // namespace framework
