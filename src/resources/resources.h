// The installer's resources: dialog templates, the string table and the
// product picture.

#ifndef VARNO_RESOURCES_RESOURCES_H_
#define VARNO_RESOURCES_RESOURCES_H_

#include <cstdint>

#include "window/dialog_template.h"
#include "window/painter.h"

namespace varno {

// The template of dialog `id` (one of dialog_ids.h), or null.
const DialogTemplate* FindDialogTemplate(std::uint16_t id);

// The text of string `id`, or null when the table has none.
const char* FindString(std::uint16_t id);
// The text of string `id`, or "" when the table has none.
const char* StringOrEmpty(std::uint16_t id);

// Bitmap 1: the product picture, 265 x 122 pixels in 16 colours.
const Bitmap& ProductBitmap();

}  // namespace varno

#endif  // VARNO_RESOURCES_RESOURCES_H_
