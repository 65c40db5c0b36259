// The one compiled copy of stb_image_write (the PNG writer of screenshots).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
