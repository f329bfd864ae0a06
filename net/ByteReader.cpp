/*
 * Builds the end-of-data error out of line, naming the bytes wanted, the read position and the
 * length viewed.
 */
#include "net/ByteReader.h"

#include <string>

namespace norvash {

void ByteReader::ThrowEndOfData(size_t wanted) const
{
    throw EndOfDataError("End of data: wanted " + std::to_string(wanted) + " bytes at " + std::to_string(position)
        + " of " + std::to_string(bytes.size()));
}

} // namespace norvash
