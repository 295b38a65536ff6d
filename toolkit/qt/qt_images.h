// The program's own images ("icon", "heroine", "boss"), compiled in as Qt
// resources. A missing one is a null image, which draws nothing.
#pragma once

#include <QImage>
#include <string>

namespace qtk {

QImage named_image(const std::string& name);

}  // namespace qtk
