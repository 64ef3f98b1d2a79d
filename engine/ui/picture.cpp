/*
 * Turns PNG bytes or files into RGBA pixel buffers, and makes plain one-colour ones. Sprite assets
 * load in two stages: the registered loader parses just the header to get the size, and
 * Sprite::picture() reads the file again and decodes it on first use, keeping the result. Both
 * stages go through openPng, so they share the same size limits and error texts.
 */
#include "engine/ui/picture.h"

#include "engine/log/log.h"

#include <spng.h>

#include <fstream>
#include <iterator>

namespace ws {

namespace {

// Owns one decoder context for a scope, so every early return frees it. Copying is deleted because
// two owners would free the same context.
struct SpngCtx {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngCtx() { spng_ctx_free(ctx); }
    SpngCtx() = default;
    SpngCtx(const SpngCtx&) = delete;
    SpngCtx& operator=(const SpngCtx&) = delete;
};

// Prepares a context up to the parsed header; no pixels are decoded yet. The side limits have to
// be set before the header is read, so that an oversized image fails here and no pixel buffer is
// ever sized from it. The decoder reads from `data` in place, so the bytes must outlive the
// context's use.
bool openPng(SpngCtx& c, const uint8_t* data, size_t size, spng_ihdr& ihdr, std::string& error) {
    if (!c.ctx) return error = "out of memory", false;
    spng_set_image_limits(c.ctx, Picture::maxSide, Picture::maxSide);
    // Text and other ancillary chunks are of no use here; cap them so a crafted file cannot
    // make the decoder hold much memory.
    spng_set_chunk_limits(c.ctx, 1u << 20, 4u << 20);
    if (int r = spng_set_png_buffer(c.ctx, data, size); r) return error = spng_strerror(r), false;
    if (int r = spng_get_ihdr(c.ctx, &ihdr); r) return error = spng_strerror(r), false;
    return true;
}

// False means the file could not be opened. An empty file still returns true with no bytes, and
// the PNG code then reports the error.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

std::shared_ptr<Picture> Picture::fromPng(const uint8_t* data, size_t size, std::string* error) {
    std::string err;
    auto failed = [&](std::string why) -> std::shared_ptr<Picture> {
        if (error) *error = "not a usable PNG: " + why;
        return nullptr;
    };
    if (!data || size == 0) return failed("no data");
    SpngCtx c;
    spng_ihdr ihdr{};
    if (!openPng(c, data, size, ihdr, err)) return failed(err);
    size_t outSize = 0;
    // The output size follows from the header: RGBA8 takes 4 bytes a pixel, so a 2 x 3 image needs
    // 24 bytes.
    if (int r = spng_decoded_image_size(c.ctx, SPNG_FMT_RGBA8, &outSize); r) return failed(spng_strerror(r));
    auto pic = std::make_shared<Picture>();
    pic->width = int(ihdr.width);
    pic->height = int(ihdr.height);
    pic->rgba.resize(outSize);
    // SPNG_DECODE_TRNS carries the PNG's transparency chunk into the alpha channel; without it
    // such pixels would come out opaque.
    if (int r = spng_decode_image(c.ctx, pic->rgba.data(), outSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); r)
        return failed(spng_strerror(r));
    return pic;
}

std::shared_ptr<Picture> Picture::fromPngFile(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes)) {
        if (error) *error = path + ": file not found";
        return nullptr;
    }
    std::string err;
    auto pic = fromPng(bytes, &err);
    if (!pic && error) *error = path + ": " + err;
    return pic;
}

std::shared_ptr<Picture> Picture::solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto pic = std::make_shared<Picture>();
    // Negative sides become 0 before the cast to size_t below, where they would turn into huge
    // values.
    pic->width = std::max(0, width);
    pic->height = std::max(0, height);
    pic->rgba.resize(size_t(pic->width) * size_t(pic->height) * 4);
    for (size_t i = 0; i < pic->rgba.size(); i += 4) {
        pic->rgba[i] = r;
        pic->rgba[i + 1] = g;
        pic->rgba[i + 2] = b;
        pic->rgba[i + 3] = a;
    }
    return pic;
}

std::shared_ptr<const Picture> Sprite::picture() const {
    if (!pixels_) {
        std::string err;
        pixels_ = Picture::fromPngFile(path, &err);
        if (!pixels_) {
            logError("sprite {}: {}", assetName, err);
            // A failed decode is cached too, as a white picture of the size read at load. Callers
            // thus get a non-null picture, and the error is logged once rather than on every call.
            pixels_ = Picture::solid(width, height, 255, 255, 255);
        }
    }
    return pixels_;
}

void registerSpriteAssets() {
    Assets::registerKind(Sprite::assetKind(),
                         [](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
                             std::string path = Assets::path("sprites/" + name + ".png");
                             std::vector<uint8_t> bytes;
                             if (!readFile(path, bytes)) {
                                 error = "sprite \"" + name + "\" not found (" + path + ")";
                                 return nullptr;
                             }
                             SpngCtx c;
                             spng_ihdr ihdr{};
                             std::string err;
                             // Damage beyond the header goes unnoticed here; it shows up when
                             // picture() decodes the pixels.
                             if (!openPng(c, bytes.data(), bytes.size(), ihdr, err)) {
                                 error = "sprite \"" + name + "\": " + err;
                                 return nullptr;
                             }
                             auto s = std::make_shared<Sprite>();
                             s->path = path;
                             s->width = int(ihdr.width);
                             s->height = int(ihdr.height);
                             return s;
                         });
}

} // namespace ws
