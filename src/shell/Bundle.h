#pragma once

#include <QString>

#include <optional>
#include <string_view>

// Values fixed when the application is built.
namespace Bundle {

// The origin of the product's web site, to which documentation links append their paths. The
// build refuses a blank value, so the check here can never fire in a correctly built program;
// if it does, the program stops.
QString websiteOrigin();

// `raw` without surrounding white space and line breaks, or nothing when that leaves it empty.
std::optional<QString> trimmedValue(std::string_view raw);

// The trimmed value, or the program stops without a message.
QString requiredValue(std::string_view raw);

} // namespace Bundle
