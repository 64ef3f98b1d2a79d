/*
 * Converts between PNG data and RGBA8 pixels through libspng. The file functions wrap the memory
 * ones: readPng loads the whole file and hands it to decodePng, and writePng saves what encodePng
 * produced. Failures return false with a message in `error`, and the libspng context is freed on
 * every path by its owning pointer.
 */
#include "engine/render/png_io.h"

#include <spng.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace ws {

namespace {
struct CtxDeleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

// Returns false so that callers can report and leave in one statement.
bool fail(std::string& error, const char* what, int rc) {
    error = std::string(what) + ": " + spng_strerror(rc);
    return false;
}
} // namespace

// `out` is assigned only after the whole decode has succeeded, so a failure leaves the caller's
// image as it was.
bool decodePng(const uint8_t* data, size_t size, RgbaImage& out, std::string& error) {
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) return error = "out of memory", false;
    // Pictures come from downloads too: refuse absurd sizes instead of allocating them.
    spng_set_image_limits(ctx.get(), 8192, 8192);
    // At most 4 MiB for one chunk and 64 MiB for the chunks kept in memory.
    spng_set_chunk_limits(ctx.get(), 1u << 22, 1u << 26);
    if (int rc = spng_set_png_buffer(ctx.get(), data, size)) return fail(error, "png", rc);
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return fail(error, "png header", rc);
    size_t len = 0;
    if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &len)) return fail(error, "png size", rc);
    std::vector<uint8_t> pixels(len);
    // The TRNS flag applies a tRNS chunk to the alpha channel; without it such pictures would come
    // out opaque.
    if (int rc = spng_decode_image(ctx.get(), pixels.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return fail(error, "png decode", rc);
    out.width = int(ihdr.width);
    out.height = int(ihdr.height);
    out.pixels = std::move(pixels);
    return true;
}

bool readPng(const std::string& path, RgbaImage& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot open " + path, false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!decodePng(bytes.data(), bytes.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool encodePng(const RgbaImage& image, std::vector<uint8_t>& out, std::string& error) {
    // Checked first because the encoder is given the size of `pixels`, which has to agree with the
    // header: a 2 x 3 image needs exactly 24 bytes.
    if (image.empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        return error = "png encode: bad image size", false;
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return error = "out of memory", false;
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(image.width);
    ihdr.height = uint32_t(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return fail(error, "png header", rc);
    if (int rc = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE))
        return fail(error, "png encode", rc);
    size_t len = 0;
    int rc = 0;
    // With encoding to a buffer, this call passes ownership of the memory to the caller, so it is
    // copied and then freed here.
    void* buf = spng_get_png_buffer(ctx.get(), &len, &rc);
    if (!buf) return fail(error, "png buffer", rc);
    out.assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
    free(buf); // allocated by libspng with malloc
    return true;
}

bool writePng(const std::string& path, const RgbaImage& image, std::string& error) {
    std::vector<uint8_t> bytes;
    // Encoding comes before opening the file, which truncates it: an image that cannot be encoded
    // leaves an existing file intact.
    if (!encodePng(image, bytes, error)) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return error = "cannot write " + path, false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) return error = "write failed: " + path, false;
    return true;
}

} // namespace ws
