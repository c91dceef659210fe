// PCX pictures of 16 colours: version 5, four planes of one bit, RLE.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mapdata/picture.h"

namespace mapdata {

// The picture with the standard 16-colour palette in its header.
std::vector<uint8_t> EncodePcx16(const Picture& picture);

}  // namespace mapdata
