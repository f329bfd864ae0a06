/*
 * Installing a rasterizer destroys the previous one, ending pointers Current() gave out before.
 */
#include "engine/ui/TextRasterizer.h"

namespace norvash {

void TextRasterizer::Install(std::unique_ptr<TextRasterizer> rasterizer)
{
    current_ = std::move(rasterizer);
}

} // namespace norvash
