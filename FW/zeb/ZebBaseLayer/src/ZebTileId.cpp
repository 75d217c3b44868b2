/*
 * Orders and prints tile keys; cells <0,0,512,512> and <3,1,512,512> compare as equivalent, since
 * neither is less.
 */
#include "ZebTileId.h"

#include <ostream>

ZebTileId::~ZebTileId() = default;

bool operator<(const ZebTileId& a, const ZebTileId& b) {
    if (a.width != b.width)
        return a.width < b.width;
    return a.height < b.height;
}

std::ostream& operator<<(std::ostream& out, const ZebTileId& id) {
    return out << "<" << id.column << "," << id.row << "," << id.width << "," << id.height << ">";
}
