// The one translation unit that compiles the stb implementations (PNG decoding, TrueType and the
// rectangle packer that stb_truetype's packing helpers use). Other files include the headers only.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// Refuse absurd picture sizes before stb allocates for them; real game pictures are far smaller.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
