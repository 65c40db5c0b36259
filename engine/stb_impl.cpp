// The one translation unit that compiles the stb implementations (PNG and baseline/progressive JPEG
// decoding, TrueType and the rectangle packer that stb_truetype's packing helpers use). Other files
// include the headers only.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// Refuse absurd picture sizes before stb allocates for them; real game pictures are far smaller.
#define STBI_MAX_DIMENSIONS 16384
// stb_image copies every PNG chunk with memcpy, an empty IDAT before the first data too, when its
// buffer is still null: undefined even for 0 bytes. Its copies go through one that skips empty ones.
#include <cstring>
namespace {
void* copyBytes(void* to, const void* from, std::size_t n) { return n ? std::memcpy(to, from, n) : to; }
}  // namespace
#define memcpy copyBytes
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#undef memcpy

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
